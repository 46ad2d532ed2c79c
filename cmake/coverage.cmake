# Coverage of the module's own code: with VELMORA_COVERAGE on, every source file under
# framework/, report/ and contracts/ is compiled with gcc's --coverage (and without
# optimisation, so that lines and branches keep their place) in the module's targets;
# every program and DLL is linked with the coverage runtime. The simulated
# host, the tools and the tests stay as they are. The counts are written as .gcda files
# beside the objects by velmora.dll when it is unloaded and by each test program when
# it exits; scripts/coverage.sh builds, runs and collects them.
#
# Included at the end of the top-level CMakeLists.txt, once every target exists.
option(VELMORA_COVERAGE "Instrument the module's code for coverage (scripts/coverage.sh)" OFF)

if(VELMORA_COVERAGE)
  set(VELMORA_COVERAGE_FOLDERS framework report contracts)
  set(VELMORA_COVERAGE_FLAGS --coverage -O0)

  # Every target defined in a directory and the directories below it.
  function(velmora_coverage_targets directory out)
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(children DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(child IN LISTS children)
      velmora_coverage_targets(${child} below)
      list(APPEND targets ${below})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
  endfunction()

  velmora_coverage_targets(${CMAKE_SOURCE_DIR} all_targets)
  set(instrumented "")
  foreach(target IN LISTS all_targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(target_dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    # The module's own sources of this target; a target counts as the module's when it
    # builds any of framework/ or report/ (a tool that compiles contracts/ for itself
    # does not: its copy is not the module's).
    set(module_sources "")
    set(module_target FALSE)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.(c|cpp)$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${target_dir} NORMALIZE OUTPUT_VARIABLE path)
      cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE relative)
      foreach(folder IN LISTS VELMORA_COVERAGE_FOLDERS)
        if(relative MATCHES "^${folder}/")
          list(APPEND module_sources ${path})
          if(NOT folder STREQUAL "contracts")
            set(module_target TRUE)
          endif()
        endif()
      endforeach()
    endforeach()
    if(module_target)
      foreach(path IN LISTS module_sources)
        set_property(SOURCE ${path} DIRECTORY ${target_dir} APPEND PROPERTY COMPILE_OPTIONS
                     ${VELMORA_COVERAGE_FLAGS})
        cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE relative)
        list(APPEND instrumented ${relative})
      endforeach()
    endif()
    if(type STREQUAL "EXECUTABLE" OR type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
      set_property(TARGET ${target} APPEND PROPERTY LINK_OPTIONS --coverage)
    endif()
  endforeach()
  list(REMOVE_DUPLICATES instrumented)
  list(LENGTH instrumented count)
  message(STATUS "coverage: ${count} source files of the module instrumented")
endif()
