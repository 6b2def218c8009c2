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
# shims), its message boxes drawn in the system's theme (Common Controls 6), paths longer than 260 characters taken (longPathAware; platform/windows hands long
# paths to the system in their \\?\ form as well), and DPI-unaware: on a 150% or 200% screen
# Windows scales the 640x480 window and its mouse coordinates up as one picture, so the bitmap
# font and the layout stay exactly as drawn, only larger. A DPI-aware program would get a window of
# 640x480 physical pixels, a quarter of its size on a 200% screen.
set(VANTOREL_ICON ${PROJECT_BINARY_DIR}/vantorel-setup.ico)
set(VANTOREL_COMPANY "Vantorel developers")
set(VANTOREL_PRODUCT "Vantorel Setup")
set(VANTOREL_COPYRIGHT_YEARS 2026)
set(VANTOREL_COPYRIGHT "Copyright ${VANTOREL_COPYRIGHT_YEARS} the Vantorel developers; all rights reserved")
function(vantorel_windows_resources target description)
  set(VANTOREL_RC_NAME ${target})
  get_target_property(file ${target} OUTPUT_NAME)
  if(NOT file)
    set(file ${target})
  endif()
  set(VANTOREL_RC_FILE ${file}.exe)
  set(VANTOREL_RC_LEVEL ${ARGV2})
  if(NOT VANTOREL_RC_LEVEL)
    set(VANTOREL_RC_LEVEL asInvoker)
  endif()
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
# The description is what Task Manager and "Open with" show as the program's name.
vantorel_windows_resources(vantorel-setup "Vantorel Setup")
vantorel_windows_resources(vantorel-config "vantorel-config")
vantorel_windows_resources(vantorel-demo "vantorel-demo")
# Uninstall.exe, which runs the installer's uninstaller and waits for it (windows/uninstall.cpp),
# with the uninstaller's rights: the highest the player has.
add_executable(vantorel-uninstall ${CMAKE_CURRENT_LIST_DIR}/windows/uninstall.cpp)
set_target_properties(vantorel-uninstall PROPERTIES OUTPUT_NAME Uninstall)
target_link_options(vantorel-uninstall PRIVATE -municode -s)
vantorel_windows_resources(vantorel-uninstall "Vantorel Setup uninstaller" highestAvailable)
# Window programs: started from Explorer or the Start menu they open no console beside them.
set_target_properties(vantorel-setup vantorel-demo vantorel-uninstall PROPERTIES WIN32_EXECUTABLE ON)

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

# licence.txt: the project's copyright, then what SDL.dll is, where its source is and its licence
# (scripts/windows.sh puts those two beside the cross-built SDL); the installer shows it too.
find_file(VANTOREL_SDL_SOURCE_NOTE source.txt PATH_SUFFIXES share/doc/SDL REQUIRED)
find_file(VANTOREL_SDL_LICENCE COPYING PATH_SUFFIXES share/doc/SDL REQUIRED)
set(VANTOREL_LICENCE ${PROJECT_BINARY_DIR}/windows/licence.txt)
file(READ ${VANTOREL_SDL_SOURCE_NOTE} vantorel_sdl_note)
file(READ ${VANTOREL_SDL_LICENCE} vantorel_sdl_licence)
string(CONCAT vantorel_licence
  "Vantorel Setup ${PROJECT_VERSION}, with vantorel-config and vantorel-demo\n"
  "Copyright ${VANTOREL_COPYRIGHT_YEARS} the Vantorel developers. All rights reserved: no licence has been\n"
  "granted for this software.\n\n"
  "SDL.dll\n\n${vantorel_sdl_note}\n${vantorel_sdl_licence}")
string(REPLACE "\r\n" "\n" vantorel_licence "${vantorel_licence}")
string(REPLACE "\n" "\r\n" vantorel_licence "${vantorel_licence}")  # as Notepad and the installer read it
file(WRITE ${VANTOREL_LICENCE}.new "${vantorel_licence}")
file(COPY_FILE ${VANTOREL_LICENCE}.new ${VANTOREL_LICENCE} ONLY_IF_DIFFERENT)

install(TARGETS vantorel-setup vantorel-config RUNTIME DESTINATION .)
install(FILES ${VANTOREL_SHIPPED_SDL_DLL} ${CMAKE_BINARY_DIR}/font.bmp ${CMAKE_BINARY_DIR}/vtl.bmp
              ${VANTOREL_LICENCE} DESTINATION .)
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
# name the program once, with its own picture, licence.txt shown where installers show a licence
# (nothing to agree to: cmake/copyright grants no licence), an install for every user or for the
# player alone, updates that replace the earlier install wherever it is, and an uninstaller that
# leaves nothing of the program.
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/windows)
set(CPACK_NSIS_MUI_ICON ${VANTOREL_ICON})
set(CPACK_NSIS_MUI_UNIICON ${VANTOREL_ICON})
set(CPACK_VANTOREL_COPYRIGHT "${VANTOREL_COPYRIGHT}")
set(CPACK_VANTOREL_PICTURE ${PROJECT_BINARY_DIR}/vantorel-installer.bmp)
set(CPACK_VANTOREL_UNINSTALL ${PROJECT_BINARY_DIR}/Uninstall.exe)
include(CPack)
