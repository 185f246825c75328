# Installed like any Linux program: both programs in bin, a link to the
# saver where screen-saver daemons look for display modes, its XScreenSaver
# settings file, the icon, the manual pages, the changelog and the licence;
# `cpack -G DEB` makes a Debian package of that, its dependencies found by
# dpkg-shlibdeps. Manual pages and the changelog are installed compressed,
# as Debian's policy wants them.
include(GNUInstallDirs)

# The project has no mail address of its own yet: whoever publishes the
# package names themselves here (-DMAZE_PACKAGE_MAINTAINER="Name <address>").
set(MAZE_PACKAGE_MAINTAINER "The mazesaver developers <mazesaver@example.org>" CACHE STRING
    "The Debian package's maintainer, as Name <address>")

install(TARGETS mazesaver maze-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The saver once, in bin; the daemons' folder gets a relative link to it.
file(RELATIVE_PATH maze_saver_link "${CMAKE_INSTALL_FULL_LIBEXECDIR}/xscreensaver"
     "${CMAKE_INSTALL_FULL_BINDIR}/mazesaver")
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBEXECDIR}")
  set(maze_daemons_dir "\$ENV{DESTDIR}${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver")
else()
  set(maze_daemons_dir "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver")
endif()
install(CODE "
  set(dir \"${maze_daemons_dir}\")
  message(STATUS \"Installing: \${dir}/mazesaver -> ${maze_saver_link}\")
  file(MAKE_DIRECTORY \"\${dir}\")
  # An earlier installation may have left a copy of the program there.
  file(REMOVE \"\${dir}/mazesaver\")
  file(CREATE_LINK \"${maze_saver_link}\" \"\${dir}/mazesaver\" SYMBOLIC)
")

install(FILES resources/mazesaver.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
# resources/mazesaver.png is the 32 x 32 image of resources/mazesaver.ico.
install(FILES resources/mazesaver.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)

# The changelog's newest entry names the version being packaged.
file(STRINGS docs/changelog maze_changelog_top LIMIT_COUNT 1)
if(NOT maze_changelog_top MATCHES "^mazesaver \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "docs/changelog begins with '${maze_changelog_top}': it has no entry "
                      "for version ${PROJECT_VERSION}")
endif()

set(maze_compressed)
foreach(source IN ITEMS docs/man/mazesaver.1 docs/man/maze-render.1 docs/changelog)
  get_filename_component(name ${source} NAME)
  set(output ${CMAKE_BINARY_DIR}/compressed/${name}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/${source} -DOUT=${output}
            -P ${CMAKE_SOURCE_DIR}/cmake/gzip-file.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/${source} ${CMAKE_SOURCE_DIR}/cmake/gzip-file.cmake
    COMMENT "Compressing ${source}" VERBATIM)
  list(APPEND maze_compressed ${output})
endforeach()
add_custom_target(compressed-docs ALL DEPENDS ${maze_compressed})
install(FILES ${CMAKE_BINARY_DIR}/compressed/mazesaver.1.gz
              ${CMAKE_BINARY_DIR}/compressed/maze-render.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/compressed/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

set(CPACK_PACKAGE_NAME mazesaver)
set(CPACK_PACKAGE_VENDOR "The mazesaver developers")
set(CPACK_PACKAGE_CONTACT "${MAZE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "screen saver that grows a random maze and solves it")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Wayland client library comes in through the shared-library
# dependencies (libwayland-client0), as the X libraries do.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver | xsecurelock | swayidle")
# The long description; the summary goes before it as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Grows a random perfect maze wall by wall, solves it by dead-end filling and
sends a glowing walker along the solution: a display mode for XScreenSaver
and xsecurelock, and on Wayland a saver for swayidle or hypridle and a
lock-screen background for swaylock-plugin. With maze-render, which renders
the frames without a display.")
include(CPack)
