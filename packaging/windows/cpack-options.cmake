# Read by cpack for each generator (CPACK_PROJECT_CONFIG_FILE): the installer
# is named mazesaver-<version>-setup.exe, after the version cpack packs (a
# release build may give another one with -D CPACK_PACKAGE_VERSION=...).
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "mazesaver-${CPACK_PACKAGE_VERSION}-setup")
endif()
