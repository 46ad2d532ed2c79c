# GoogleTest for the target: built from the source package (Debian's googletest
# installs it under /usr/src/googletest) with this build's toolchain, installed into
# the build tree at configure time, and found there as a CMake package. Configuring
# again rebuilds nothing that is up to date.
set(VELMORA_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's source tree")
set(gtest_build ${CMAKE_BINARY_DIR}/third_party/googletest-build)
set(gtest_prefix ${CMAKE_BINARY_DIR}/third_party/googletest)

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${VELMORA_GTEST_SOURCE_DIR} -B ${gtest_build} -G ${CMAKE_GENERATOR}
          -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
          -DCMAKE_INSTALL_PREFIX=${gtest_prefix} -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
  OUTPUT_QUIET
  RESULT_VARIABLE gtest_result)
if(gtest_result EQUAL 0)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${gtest_build} --target install
                  OUTPUT_QUIET RESULT_VARIABLE gtest_result)
endif()
if(NOT gtest_result EQUAL 0)
  message(FATAL_ERROR "GoogleTest from ${VELMORA_GTEST_SOURCE_DIR} did not build for the target")
endif()

find_package(GTest CONFIG REQUIRED PATHS ${gtest_prefix} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
