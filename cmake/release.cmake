# What makes velmora.dll a release: its version resource, and builds that give the
# same bytes from the same commit wherever and whenever they run.
#
# include(cmake/release.cmake) before the targets: the compile options below apply to
# everything built after it. velmora_release_dll(velmora) after the DLL's target.
enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The time that stands for the build in every file: the commit's time, never the
# clock. scripts/release.sh passes it for the commit that it builds; otherwise it
# comes from SOURCE_DATE_EPOCH or from the checkout's last commit.
set(VELMORA_SOURCE_DATE_EPOCH "" CACHE STRING "seconds since 1970 UTC for the DLL's timestamp (empty: the last commit's)")
set(velmora_epoch "${VELMORA_SOURCE_DATE_EPOCH}")
if(velmora_epoch STREQUAL "" AND DEFINED ENV{SOURCE_DATE_EPOCH})
  set(velmora_epoch "$ENV{SOURCE_DATE_EPOCH}")
endif()
if(velmora_epoch STREQUAL "")
  execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} log -1 --format=%ct OUTPUT_VARIABLE velmora_epoch
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT velmora_epoch MATCHES "^[0-9]+$")
  set(velmora_epoch 0)
endif()
set(VELMORA_BUILD_EPOCH ${velmora_epoch})

# The copyright year is the year of that time.
set(velmora_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${VELMORA_BUILD_EPOCH})
string(TIMESTAMP VELMORA_BUILD_YEAR "%Y" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${velmora_saved_epoch}")

# No path of the build machine in any object: the source tree reads as ".", the
# build tree as "build", in __FILE__ and in the debug information alike.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
# No clock time from the linker in any program (velmora.dll gets the build's time
# afterwards).
add_link_options(-Wl,--no-insert-timestamp)

# velmora.dll as released: the version resource linked in; no timestamp from the
# linker; after the link the debug information moves to velmora.dll.debug, which the
# DLL names in .gnu_debuglink, and both files get the build's timestamp and a PE
# checksum.
function(velmora_release_dll target)
  set(VELMORA_RC_VERSION "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  configure_file(${CMAKE_SOURCE_DIR}/framework/velmora_version.rc.in ${CMAKE_BINARY_DIR}/velmora_version.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/velmora_version.rc)
  # Beside the programs that load it, with or without the tests.
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  set(dll $<TARGET_FILE:${target}>)
  set(stamp ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/release/pe_stamp.py --timestamp ${VELMORA_BUILD_EPOCH})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${dll} ${dll}.debug
    COMMAND ${stamp} ${dll}.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${dll}.debug ${dll}
    COMMAND ${stamp} ${dll}
    VERBATIM)
endfunction()
