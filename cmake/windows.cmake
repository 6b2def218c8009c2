# windows.cmake: what the Windows build installs, and its two packages for players.
#
#   vantorel-setup.exe, vantorel-config.exe, SDL.dll, font.bmp, vtl.bmp   the game folder
#   demo/vantorel-demo.exe, demo/SDL.dll, demo/font.bmp, demo/texture/*.tga
#
#   vantorel-<version>-win64.zip   unpacked anywhere, the programs keep the settings beside them
#   vantorel-<version>-win64.exe   an installer into Program Files, with a Start-menu entry; the
#                                  players' settings then live in %APPDATA%\Vantorel, which the
#                                  uninstaller leaves
#
# `cpack` in the build folder makes both (makensis, Debian package nsis, for the installer).

#--------------------------------------------------------------------------- the icon
# The picture of vtl.bmp as a Windows icon, in the program itself: Explorer and the Start menu
# show it.
find_program(VANTOREL_CONVERT convert REQUIRED)
set(VANTOREL_ICON ${PROJECT_BINARY_DIR}/vantorel-setup.ico)
add_custom_command(
  OUTPUT ${VANTOREL_ICON}
  COMMAND ${VANTOREL_CONVERT} ${PROJECT_BINARY_DIR}/vantorel-setup.png ${VANTOREL_ICON}
  DEPENDS ${PROJECT_BINARY_DIR}/vantorel-setup.png
  COMMENT "Making vantorel-setup.ico")
file(WRITE ${PROJECT_BINARY_DIR}/vantorel-setup.rc "1 ICON \"vantorel-setup.ico\"\n")
set_source_files_properties(${PROJECT_BINARY_DIR}/vantorel-setup.rc PROPERTIES OBJECT_DEPENDS ${VANTOREL_ICON})
target_sources(vantorel-setup PRIVATE ${PROJECT_BINARY_DIR}/vantorel-setup.rc)
# A window program: started from Explorer or the Start menu it opens no console beside it.
set_target_properties(vantorel-setup PROPERTIES WIN32_EXECUTABLE ON)

#--------------------------------------------------------------------------- the programs
# SDL.dll lies beside each program, where Windows looks first.
foreach(folder . demo)
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/${folder}/SDL.dll
    COMMAND ${CMAKE_COMMAND} -E copy ${VANTOREL_SDL_DLL} ${PROJECT_BINARY_DIR}/${folder}/SDL.dll
    DEPENDS ${VANTOREL_SDL_DLL})
endforeach()
add_custom_target(vantorel-sdl-dll ALL DEPENDS ${PROJECT_BINARY_DIR}/SDL.dll ${PROJECT_BINARY_DIR}/demo/SDL.dll)

install(TARGETS vantorel-setup vantorel-config RUNTIME DESTINATION .)
install(FILES ${VANTOREL_SDL_DLL} ${CMAKE_BINARY_DIR}/font.bmp ${CMAKE_BINARY_DIR}/vtl.bmp DESTINATION .)
install(TARGETS vantorel-demo RUNTIME DESTINATION demo)
install(FILES ${VANTOREL_SDL_DLL} ${CMAKE_BINARY_DIR}/font.bmp DESTINATION demo)
install(DIRECTORY ${PROJECT_BINARY_DIR}/demo/texture/ DESTINATION demo/texture FILES_MATCHING PATTERN "*.tga")

#--------------------------------------------------------------------------- packages
set(CPACK_PACKAGE_NAME vantorel)
set(CPACK_PACKAGE_VENDOR "Vantorel developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Vantorel Setup, the hardware setup program of the game Vantorel")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/windowspackage.cmake)

set(CPACK_PACKAGE_INSTALL_DIRECTORY Vantorel)
set(CPACK_NSIS_PACKAGE_NAME "Vantorel Setup")
set(CPACK_NSIS_DISPLAY_NAME "Vantorel Setup")
# A 64-bit installer, which a 64-bit system (and a 64-bit wine) runs without its 32-bit layer;
# it installs into the 64-bit Program Files.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_MUI_ICON ${VANTOREL_ICON})
set(CPACK_NSIS_MUI_UNIICON ${VANTOREL_ICON})
set(CPACK_NSIS_INSTALLED_ICON_NAME vantorel-setup.exe)
# The Start-menu entry: the programs lie in the install folder itself, not in bin.
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_PACKAGE_EXECUTABLES vantorel-setup "Vantorel Setup")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL OFF)
set(CPACK_NSIS_MODIFY_PATH OFF)

include(CPack)
