# The Windows download: a zip holding the saver, the renderer, a short
# README.txt on installing and the licence, all at the top of the archive.
install(TARGETS mazesaver maze-render RUNTIME DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/resources/README-windows.txt DESTINATION . RENAME README.txt)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME mazesaver)
set(CPACK_PACKAGE_VENDOR "The mazesaver developers")
set(CPACK_PACKAGE_FILE_NAME "mazesaver-${PROJECT_VERSION}-win32")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
include(CPack)
