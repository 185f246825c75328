# GoogleTest for the cross build: compiled from Debian's googletest sources
# with the cross compiler, since no prebuilt library exists for the target.
# A small package configuration file lets find_package(GTest) in the test
# folders find these targets exactly as the native build finds the system's.
set(MAZE_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT EXISTS ${MAZE_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${MAZE_GTEST_SOURCE}; "
                      "install Debian's googletest package (scripts/install-deps.sh build)")
endif()
if(NOT TARGET gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${MAZE_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
set(maze_gtest_config ${CMAKE_BINARY_DIR}/gtest-config)
file(WRITE ${maze_gtest_config}/GTestConfig.cmake
     "# Targets come from the cross-compiled GoogleTest sources.\n"
     "set(GTest_FOUND TRUE)\n")
set(GTest_DIR ${maze_gtest_config} CACHE PATH "GoogleTest package configuration" FORCE)
