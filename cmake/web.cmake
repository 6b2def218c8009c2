# web.cmake: the browser build's pages. Each program is a page of four files beside each other in
# the build folder: NAME.html (platform/web/page.html), NAME.js, NAME.wasm and NAME.data, the data
# files the program reads, unpacked under /installed before it starts. Served as they stand from
# any web server; scripts/web.sh builds them.
#
# Emscripten's SDL 1.2 and its emulation of fixed-function OpenGL over WebGL 2: texture sizes that
# are not powers of two need WebGL 2 for mip levels (WebGL 1 draws them black).
set(VANTOREL_WEB_LINK_OPTIONS
    -sLEGACY_GL_EMULATION=1
    -sMIN_WEBGL_VERSION=2
    -sMAX_WEBGL_VERSION=2
    -sALLOW_MEMORY_GROWTH=1
    -sFORCE_FILESYSTEM=1
    -lidbfs.js
    "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/platform/web/web.js")

# The SDL 1.2 calls that Emscripten's headers leave out, before each file of the framework and its programs.
target_compile_options(vantorel PUBLIC "SHELL:-include ${PROJECT_SOURCE_DIR}/platform/web/sdl12.h")

# program: the target; caption: the page's title; folder: the game folder's name, as the program
# passes it to changetoexefolder; datafolder: the folder whose files go into NAME.data; then the
# targets that make them.
function(vantorel_web_page program caption folder datafolder)
  set_target_properties(${program} PROPERTIES SUFFIX ".js")
  target_link_options(${program} PRIVATE ${VANTOREL_WEB_LINK_OPTIONS}
                      "SHELL:--preload-file ${datafolder}@/installed")
  set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/platform/web/web.js)
  set(VANTOREL_PAGE_PROGRAM ${program})
  set(VANTOREL_PAGE_CAPTION ${caption})
  set(VANTOREL_PAGE_FOLDER ${folder})
  get_target_property(outdir ${program} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT outdir)
    set(outdir ${CMAKE_BINARY_DIR})
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/platform/web/page.html ${outdir}/${program}.html @ONLY)
endfunction()

# The setup page reads font.bmp and vtl.bmp, which a folder of their own holds for it: the build
# folder has much else in it.
set(setupdata ${CMAKE_BINARY_DIR}/setup-data)
add_custom_command(
  OUTPUT ${setupdata}/font.bmp ${setupdata}/vtl.bmp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${setupdata}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/font.bmp ${CMAKE_BINARY_DIR}/vtl.bmp ${setupdata}
  DEPENDS vantorel-data
  COMMENT "Gathering the setup page's data")
add_custom_target(vantorel-setup-webdata DEPENDS ${setupdata}/font.bmp ${setupdata}/vtl.bmp)
add_dependencies(vantorel-setup-webdata vantorel-data)
add_dependencies(vantorel-setup vantorel-setup-webdata)
vantorel_web_page(vantorel-setup "Vantorel Setup" vantorel ${setupdata})

# The demo's page: font.bmp, the TGA files of texture/ and texturelow/ and the WAV files of sound/,
# which demo/ holds.
set(demodata ${CMAKE_BINARY_DIR}/demo-data)
add_custom_command(
  OUTPUT ${demodata}/font.bmp ${demodata}/texture/brick.tga
  COMMAND ${CMAKE_COMMAND} -E make_directory ${demodata}/texture
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/demo/font.bmp ${demodata}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_BINARY_DIR}/demo/texture ${demodata}/texture
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_BINARY_DIR}/demo/texturelow ${demodata}/texturelow
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_BINARY_DIR}/demo/sound ${demodata}/sound
  DEPENDS vantorel-demo-data
  COMMENT "Gathering the demo page's data")
add_custom_target(vantorel-demo-webdata DEPENDS ${demodata}/font.bmp ${demodata}/texture/brick.tga)
add_dependencies(vantorel-demo-webdata vantorel-demo-data)
add_dependencies(vantorel-demo vantorel-demo-webdata)
vantorel_web_page(vantorel-demo "Vantorel Demo" vantorel-demo ${demodata})
