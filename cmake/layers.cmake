# The include rules of the source tree, as one table, and the check that holds every
# file of every layer to it.
#
# Included by the top-level build, the check runs at configure time over the tree and
# again whenever one of the files changes; a file that includes against the table
# fails the configure step, and so the build. Run as a script, it checks one tree:
#   cmake -DVELMORA_LAYER_ROOT=<tree> -P cmake/layers.cmake
# or a tree of one file that it makes (the layer tests, tests/CMakeLists.txt):
#   cmake -DVELMORA_LAYER_ROOT=<tree> -DVELMORA_LAYER_FILE=hostsim/a.cpp
#         "-DVELMORA_LAYER_INCLUDE=\"report/report_run.h\"" -P cmake/layers.cmake

# One row per layer: the folder, then what its files may include of ours beside their
# own layer (and the layers inside it). A file keeps the rules of the innermost layer
# that holds it. An entry is a folder (ending in "/") or one header. Every include in
# quotes is looked at, and so is one in angle brackets that names a folder of the table.
set(VELMORA_LAYER_RULES
  "contracts/ :"
  "framework/ : contracts/"
  "report/    : framework/ contracts/"
  "hostsim/   : contracts/"
  # The export file checker reads what the module writes and nothing of the host.
  "tools/check/  : contracts/"
  # The runner drives the simulated host through what it exports: the control
  # interface, the session driver built on it, and the ordinals by name that the call
  # record is read with.
  "tools/runner/ : contracts/ hostsim/control/ hostsim/session/host_session.h hostsim/services/service_ordinals.h"
  # The import desk judges with the checker's own code; its page is drawn from a model
  # of plain values and knows nothing of the desk's database.
  "tools/desk/      : contracts/ tools/check/"
  "tools/desk/page/ :"
)

# The rooms of velmora-check (tools/check/), lowest first: a file may include the
# headers of its own room and of the rooms before it, never of one after it. A room is
# named by its files' names without their extension.
set(VELMORA_CHECK_ROOMS
  "exit_status"
  "host_text"
  "findings finding_list"
  "export_check"
  "line_reader"
  "file_check"
  "delivery_check"
  "history_check"
  "shop_check"
  "report_spool"
  "check_report text_report json_report csv_report"
  "check_command"
  "main"
)

# The room of a checker's file, as its place in VELMORA_CHECK_ROOMS; -1 when it has none.
function(velmora_check_room file out_var)
  get_filename_component(name "${file}" NAME_WE)
  set(place 0)
  foreach(room IN LISTS VELMORA_CHECK_ROOMS)
    separate_arguments(names UNIX_COMMAND "${room}")
    list(FIND names "${name}" at)
    if(at GREATER -1)
      set(${out_var} ${place} PARENT_SCOPE)
      return()
    endif()
    math(EXPR place "${place} + 1")
  endforeach()
  set(${out_var} -1 PARENT_SCOPE)
endfunction()

# Checks every C/C++ file under root's layer folders; the wrong includes, one a line,
# in out_var (empty when the tree keeps the rules). The files looked at are appended
# to files_var.
function(velmora_check_layers root out_var files_var)
  set(layers "")
  foreach(row IN LISTS VELMORA_LAYER_RULES)
    string(REGEX MATCH "^([^ :]+) *:(.*)$" _ "${row}")
    set(layer "${CMAKE_MATCH_1}")
    string(STRIP "${CMAKE_MATCH_2}" allowed)
    separate_arguments(allowed UNIX_COMMAND "${allowed}")
    list(APPEND layers "${layer}")
    set(allowed_${layer} "${layer};${allowed}")
  endforeach()

  set(wrong "")
  set(seen "")
  foreach(layer IN LISTS layers)
    file(GLOB_RECURSE files RELATIVE "${root}" "${root}/${layer}*.h" "${root}/${layer}*.cpp"
         "${root}/${layer}*.c")
    list(SORT files)
    string(LENGTH "${layer}" layer_length)
    foreach(file IN LISTS files)
      # A file of a layer inside this one keeps that layer's rules.
      set(inner FALSE)
      foreach(other IN LISTS layers)
        string(LENGTH "${other}" other_length)
        string(FIND "${file}" "${other}" at)
        if(at EQUAL 0 AND other_length GREATER layer_length)
          set(inner TRUE)
        endif()
      endforeach()
      if(inner)
        continue()
      endif()
      list(APPEND seen "${root}/${file}")
      file(STRINGS "${root}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
      get_filename_component(dir "${file}" DIRECTORY)
      foreach(line IN LISTS includes)
        string(REGEX MATCH "include[ \t]*([\"<])([^\">]+)[\">]" _ "${line}")
        set(quote "${CMAKE_MATCH_1}")
        set(name "${CMAKE_MATCH_2}")
        # A name is looked up beside the file first (and a relative one only there),
        # then from the root, as the compilers here do.
        if(name MATCHES "^\\.\\.?/" OR (quote STREQUAL "\"" AND EXISTS "${root}/${dir}/${name}"))
          cmake_path(SET target NORMALIZE "${dir}/${name}")
        else()
          set(target "${name}")
        endif()
        if(target MATCHES "^\\.\\./")
          list(APPEND wrong "${file}: ${line} (outside the tree)")
          continue()
        endif()
        # Only what lies in a layer of the table is ours.
        set(ours FALSE)
        foreach(other IN LISTS layers)
          string(FIND "${target}" "${other}" at)
          if(at EQUAL 0)
            set(ours TRUE)
          endif()
        endforeach()
        if(NOT ours)
          continue()
        endif()
        set(ok FALSE)
        foreach(entry IN LISTS allowed_${layer})
          if(entry MATCHES "/$")
            string(FIND "${target}" "${entry}" at)
            if(at EQUAL 0)
              set(ok TRUE)
            endif()
          elseif(target STREQUAL entry)
            set(ok TRUE)
          endif()
        endforeach()
        if(NOT ok)
          string(STRIP "${line}" line)
          list(APPEND wrong "${file}: ${line} (${layer} may include ${allowed_${layer}})")
        elseif(layer STREQUAL "tools/check/" AND target MATCHES "^tools/check/")
          velmora_check_room("${file}" from)
          velmora_check_room("${target}" to)
          if(from EQUAL -1 OR to EQUAL -1 OR to GREATER from)
            string(STRIP "${line}" line)
            list(APPEND wrong "${file}: ${line} (a room of tools/check/ includes only the rooms up to its own)")
          endif()
        endif()
      endforeach()
    endforeach()
  endforeach()
  string(REPLACE ";" "\n  " wrong "${wrong}")
  set(${out_var} "${wrong}" PARENT_SCOPE)
  set(${files_var} "${seen}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  # A tree of one file that includes one name: VELMORA_LAYER_FILE and
  # VELMORA_LAYER_INCLUDE, made afresh under VELMORA_LAYER_ROOT.
  if(DEFINED VELMORA_LAYER_FILE)
    file(REMOVE_RECURSE "${VELMORA_LAYER_ROOT}")
    file(WRITE "${VELMORA_LAYER_ROOT}/${VELMORA_LAYER_FILE}" "#include ${VELMORA_LAYER_INCLUDE}\n")
  endif()
  velmora_check_layers("${VELMORA_LAYER_ROOT}" wrong files)
  if(wrong)
    message(FATAL_ERROR "includes against the layers:\n  ${wrong}")
  endif()
  list(LENGTH files count)
  message(STATUS "layers kept by ${count} files")
else()
  velmora_check_layers("${CMAKE_SOURCE_DIR}" wrong files)
  if(wrong)
    message(FATAL_ERROR "includes against the layers:\n  ${wrong}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${files} ${CMAKE_CURRENT_LIST_FILE})
endif()
