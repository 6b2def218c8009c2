# windows.cmake: what the Windows build installs, and its two packages for players.
#
#   vantorel-setup.exe, vantorel-config.exe, SDL.dll, font.bmp, vtl.bmp   the game folder
#   demo/vantorel-demo.exe, demo/SDL.dll, demo/font.bmp, demo/texture/*.tga, demo/texturelow/*.tga,
#   demo/sound/*.wav
#
#   vantorel-<version>-win64.zip   unpacked anywhere, the programs keep the settings beside them
#   vantorel-<version>-win64.exe   an installer into Program Files (every user) or into
#                                  %LOCALAPPDATA%\Programs\Vantorel (the player alone), with a
#                                  Start-menu entry; the players' settings then live in
#                                  %APPDATA%\Vantorel, which the uninstaller leaves
#
# `cpack` in the build folder makes both (makensis, Debian package nsis, for the installer).

#--------------------------------------------------------------------------- what Windows reads
# Each program carries the icon (vantorel-setup.ico, drawn by tools/makedata in 16, 24, 32, 48 and
# 256 pixels), version details from the project's version, and a manifest: started as the player
# who starts it (asInvoker, no elevation prompt), made for Windows 10 and 11 (no compatibility
# shims), paths longer than 260 characters taken (longPathAware; platform/windows hands long
# paths to the system in their \\?\ form as well), and DPI-unaware: on a 150% or 200% screen
# Windows scales the 640x480 window and its mouse coordinates up as one picture, so the bitmap
# font and the layout stay exactly as drawn, only larger. A DPI-aware program would get a window of
# 640x480 physical pixels, a quarter of its size on a 200% screen.
set(VANTOREL_ICON ${PROJECT_BINARY_DIR}/vantorel-setup.ico)
set(VANTOREL_COMPANY "Vantorel developers")
set(VANTOREL_PRODUCT "Vantorel Setup")
set(VANTOREL_COPYRIGHT "2026 the Vantorel developers; all rights reserved")
function(vantorel_windows_resources target description)
  set(VANTOREL_RC_NAME ${target})
  set(VANTOREL_RC_FILE ${target}.exe)
  set(VANTOREL_RC_DESCRIPTION "${description}")
  set(VANTOREL_RC_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
  set(VANTOREL_RC_MANIFEST ${PROJECT_BINARY_DIR}/windows/${target}.manifest)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows/program.manifest.in ${VANTOREL_RC_MANIFEST} @ONLY)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows/program.rc.in ${PROJECT_BINARY_DIR}/windows/${target}.rc @ONLY)
  set_source_files_properties(${PROJECT_BINARY_DIR}/windows/${target}.rc PROPERTIES
                              OBJECT_DEPENDS "${VANTOREL_ICON};${VANTOREL_RC_MANIFEST}")
  target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/windows/${target}.rc)
  add_dependencies(${target} vantorel-data)
endfunction()
vantorel_windows_resources(vantorel-setup "Vantorel Setup, the hardware setup of the game Vantorel")
vantorel_windows_resources(vantorel-config "vantorel-config, shows, checks and changes the settings of Vantorel Setup")
vantorel_windows_resources(vantorel-demo "vantorel-demo, the facilities of the Vantorel game framework")
# Window programs: started from Explorer or the Start menu they open no console beside them.
set_target_properties(vantorel-setup vantorel-demo PROPERTIES WIN32_EXECUTABLE ON)

#--------------------------------------------------------------------------- the programs
# SDL.dll lies beside each program, where Windows looks first: the cross-built one without its
# debugging sections (a fifth of its size), stripped into the build, the built file left as it is.
set(VANTOREL_SHIPPED_SDL_DLL ${PROJECT_BINARY_DIR}/SDL.dll)
add_custom_command(
  OUTPUT ${VANTOREL_SHIPPED_SDL_DLL}
  COMMAND ${CMAKE_STRIP} --strip-all -o ${VANTOREL_SHIPPED_SDL_DLL} ${VANTOREL_SDL_DLL}
  DEPENDS ${VANTOREL_SDL_DLL}
  COMMENT "Stripping SDL.dll")
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/demo/SDL.dll
  COMMAND ${CMAKE_COMMAND} -E copy ${VANTOREL_SHIPPED_SDL_DLL} ${PROJECT_BINARY_DIR}/demo/SDL.dll
  DEPENDS ${VANTOREL_SHIPPED_SDL_DLL})
add_custom_target(vantorel-sdl-dll ALL DEPENDS ${VANTOREL_SHIPPED_SDL_DLL} ${PROJECT_BINARY_DIR}/demo/SDL.dll)

install(TARGETS vantorel-setup vantorel-config RUNTIME DESTINATION .)
install(FILES ${VANTOREL_SHIPPED_SDL_DLL} ${CMAKE_BINARY_DIR}/font.bmp ${CMAKE_BINARY_DIR}/vtl.bmp DESTINATION .)
install(TARGETS vantorel-demo RUNTIME DESTINATION demo)
install(FILES ${VANTOREL_SHIPPED_SDL_DLL} ${CMAKE_BINARY_DIR}/font.bmp DESTINATION demo)
foreach(folder texture texturelow)
  install(DIRECTORY ${PROJECT_BINARY_DIR}/demo/${folder}/ DESTINATION demo/${folder} FILES_MATCHING PATTERN "*.tga")
endforeach()
install(DIRECTORY ${PROJECT_BINARY_DIR}/demo/sound/ DESTINATION demo/sound FILES_MATCHING PATTERN "*.wav")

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
# The installer is made from the project's own script (cmake/windows/NSIS.template.in): pages that
# name the program once, no licence page (cmake/copyright grants none to agree to), an install for
# every user or for the player alone, and an uninstaller that leaves nothing of the program.
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/windows)
set(CPACK_NSIS_MUI_ICON ${VANTOREL_ICON})
set(CPACK_NSIS_MUI_UNIICON ${VANTOREL_ICON})
set(CPACK_VANTOREL_COPYRIGHT "${VANTOREL_COPYRIGHT}")
include(CPack)
