# The Windows downloads, both made by cpack from the install rules below:
#   cpack -G ZIP   mazesaver-<version>-win32.zip: the saver, the renderer, a
#                  short README.txt on installing and the licence, all at the
#                  top of the archive;
#   cpack -G NSIS  mazesaver-<version>-setup.exe: an installer (Debian's
#                  makensis) that puts the saver into the system folder,
#                  makes it the current saver and registers an uninstaller.
install(TARGETS mazesaver maze-render RUNTIME DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/resources/README-windows.txt DESTINATION . RENAME README.txt)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

# The NSIS code below goes into cpack's configuration as it is written here.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME mazesaver)
set(CPACK_PACKAGE_VENDOR "The mazesaver developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A screen saver that grows a random maze and solves it")
set(CPACK_PACKAGE_FILE_NAME "mazesaver-${PROJECT_VERSION}-win32")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
# The installer's own file name is set per generator.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/packaging/windows/cpack-options.cmake)

# The installer. Its folder and uninstall key carry no version, so that a
# newer installer finds the older one and runs its uninstaller first.
set(CPACK_PACKAGE_INSTALL_DIRECTORY mazesaver)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY mazesaver)
set(CPACK_NSIS_PACKAGE_NAME mazesaver)
set(CPACK_NSIS_DISPLAY_NAME mazesaver)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MUI_ICON ${CMAKE_SOURCE_DIR}/resources/mazesaver.ico)
set(CPACK_NSIS_MUI_UNIICON ${CMAKE_SOURCE_DIR}/resources/mazesaver.ico)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
# packaging/windows/mazesaver.nsh: moving the saver into the system folder,
# the current-saver setting, the uninstall entry's icon and size, and the
# finish page's offer to open Screen Saver Settings.
set(CPACK_NSIS_DEFINES "!define MAZE_REGISTRY_KEY \"${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}\"
!define MAZE_VENDOR \"${CPACK_PACKAGE_VENDOR}\"
!include \"${CMAKE_SOURCE_DIR}/packaging/windows/mazesaver.nsh\"")
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "!insertmacro MazeInstall")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "!insertmacro MazeUninstall")
include(CPack)
