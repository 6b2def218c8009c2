# windowspackage.cmake: read by cpack for each package: the zip unpacks into a folder of its own,
# the installer puts the files straight into the folder the player picks.
if(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
