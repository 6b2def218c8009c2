# sources.cmake: the framework's sources, by layer, the one list that every build of it reads
# (this tree's, the big-endian one in cmake/bigendian/ and the fuzzing one in fuzz/). Each list
# holds absolute paths.
get_filename_component(vantorel_top ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# The platform under the framework: what is the same on every system (platform/*.cpp), with
# Windows' own in a Windows build; in a browser POSIX's files, folders, walks and process calls,
# which Emscripten provides, with the page's own saves, data copies, start and frame loop, and the
# OpenGL calls its emulation lacks; else POSIX's with Linux's own (platform/linux/: saves, access
# lists, folders held by O_PATH). What a desktop has of windows (one copy at a time, its window
# brought to the front, message boxes; X11's in platform/x11/) needs SDL's window and goes with
# the window start-up, not with the file code.
set(VANTOREL_COMMON_PLATFORM_SOURCES platform/paths.cpp platform/gamedata.cpp platform/reading.cpp platform/saving.cpp platform/stopline.cpp)
if(WIN32)
  set(VANTOREL_PLATFORM_SOURCES platform/windows/files.cpp platform/windows/folders.cpp platform/windows/walk.cpp
                                platform/windows/read.cpp platform/windows/save.cpp platform/windows/process.cpp)
  set(VANTOREL_WINDOW_PLATFORM_SOURCES platform/windows/instance.cpp)
elseif(EMSCRIPTEN)
  set(VANTOREL_PLATFORM_SOURCES platform/posix/files.cpp platform/posix/folders.cpp platform/posix/walk.cpp platform/posix/gamefolder.cpp
                                platform/posix/handles.cpp platform/posix/process.cpp platform/web/save.cpp platform/web/data.cpp
                                platform/web/page.cpp platform/web/gl.cpp)
else()
  set(VANTOREL_PLATFORM_SOURCES platform/posix/files.cpp platform/posix/folders.cpp platform/posix/gamefolder.cpp platform/posix/process.cpp
                                platform/posix/walk.cpp platform/posix/data.cpp platform/linux/handles.cpp platform/linux/desktop.cpp
                                platform/linux/save.cpp platform/linux/access.cpp)
  set(VANTOREL_WINDOW_PLATFORM_SOURCES platform/posix/instance.cpp platform/x11/window.cpp platform/x11/message.cpp
                                       platform/x11/xlib.cpp)
endif()
list(APPEND VANTOREL_PLATFORM_SOURCES ${VANTOREL_COMMON_PLATFORM_SOURCES})

# The file code: the settings file, the game folder, the platform under them, TGA loading,
# screenshots, listings, the texture table, the font and formatted text. It needs SDL and
# OpenGL headers but neither library, and draws nothing by itself.
set(VANTOREL_FILE_SOURCES
    core/config.cpp
    core/files.cpp
    core/folder.cpp
    ${VANTOREL_PLATFORM_SOURCES}
    files/tga.cpp
    files/tgashuffles.cpp
    files/bmp.cpp
    files/screenshot.cpp
    files/listing.cpp
    display/texture.cpp
    display/font.cpp
    display/text.cpp)

# The whole framework library: the file code, the window start-up, input, menu and the rest of the
# display. It holds no program.
set(VANTOREL_SOURCES
    ${VANTOREL_FILE_SOURCES}
    core/videodriver.cpp
    input/input.cpp
    sound/sound.cpp
    sound/wav.cpp
    menu/items.cpp
    menu/check.cpp
    menu/draw.cpp
    menu/textbox.cpp
    menu/editbars.cpp
    display/glext.cpp
    display/frame.cpp
    files/screenshotrequest.cpp
    display/viewport.cpp
    ${VANTOREL_WINDOW_PLATFORM_SOURCES}
    startup/window.cpp)

# The setup program's own code: its screen, one frame of it, start to end (SDL_main). It goes
# into vantorel-setup and the tests of the program, never into the library.
set(VANTOREL_SETUP_SOURCES app/screen.cpp app/setup.cpp app/main.cpp)
# The setup program's entry point: into its game folder, then SDL_main.
set(VANTOREL_SETUP_MAIN_SOURCES app/entry.cpp)

foreach(list VANTOREL_FILE_SOURCES VANTOREL_SOURCES VANTOREL_SETUP_SOURCES VANTOREL_SETUP_MAIN_SOURCES)
  list(TRANSFORM ${list} PREPEND ${vantorel_top}/)
endforeach()
