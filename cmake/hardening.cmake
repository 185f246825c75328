# The distribution's hardening flags, as Debian builds its own packages:
# glibc's checked string and memory functions (_FORTIFY_SOURCE), the stack
# protector, format strings that cannot be abused, and a relocation table
# made read-only and bound at start (relro, bindnow). dpkg-buildflags gives
# them (DEB_BUILD_MAINT_OPTIONS, when set, chooses others); the optimisation
# and debugging flags it also gives are left to the build type, and the
# file-prefix map to whoever wants reproducible paths.
#
# Sanitizer builds go without: their instrumentation replaces the checked
# functions. Windows builds go without: the flags are for ELF and glibc.
option(MAZE_HARDENING "Build with the distribution's hardening flags (from dpkg-buildflags)" ON)
if(NOT MAZE_HARDENING OR WIN32 OR MAZE_SANITIZE OR MAZE_TSAN
   OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(STATUS "dpkg-buildflags not found (package dpkg-dev): built without hardening flags")
  return()
endif()

if(DEFINED ENV{DEB_BUILD_MAINT_OPTIONS})
  set(maze_maint_options "$ENV{DEB_BUILD_MAINT_OPTIONS}")
else()
  # Debian 12's defaults leave out bindnow.
  set(maze_maint_options "hardening=+all")
endif()

# The flags of one kind (CPPFLAGS, CXXFLAGS, CFLAGS, LDFLAGS) as a list,
# without optimisation, debugging and path-mapping flags.
function(maze_buildflags kind out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=${maze_maint_options}"
            ${DPKG_BUILDFLAGS} --get ${kind}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed: ${errors}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-(g|O)|^-f(file|debug|macro)-prefix-map=")
  # _FORTIFY_SOURCE needs optimisation; without it glibc warns in every file.
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    list(FILTER flags EXCLUDE REGEX "^-D_FORTIFY_SOURCE")
  endif()
  set(${out} "${flags}" PARENT_SCOPE)
endfunction()

maze_buildflags(CPPFLAGS maze_cppflags)
maze_buildflags(CXXFLAGS maze_cxxflags)
maze_buildflags(CFLAGS maze_cflags)
maze_buildflags(LDFLAGS maze_ldflags)
foreach(flag IN LISTS maze_cppflags)
  add_compile_options(${flag})
endforeach()
foreach(flag IN LISTS maze_cxxflags)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:${flag}>)
endforeach()
foreach(flag IN LISTS maze_cflags)
  add_compile_options($<$<COMPILE_LANGUAGE:C>:${flag}>)
endforeach()
add_link_options(${maze_ldflags})
message(STATUS "Hardening flags (${maze_maint_options}): ${maze_cppflags} ${maze_cxxflags} "
               "${maze_ldflags}")
