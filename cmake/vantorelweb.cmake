# vantorelweb.cmake: vantorel_web_page(), which makes a program built with Emscripten a page of
# four files beside each other in its build folder: NAME.html (from page.html), NAME.js,
# NAME.wasm and NAME.data, the data files the program reads, unpacked under /installed before it
# starts. The project's own pages use it (cmake/web.cmake), and so does a game's emcmake build
# against the installed framework, which find_package(vantorel) gives it. VANTOREL_WEB_DIR names
# the folder of page.html and web.js.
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
    "SHELL:--pre-js ${VANTOREL_WEB_DIR}/web.js")

# program: the target; caption: the page's title; folder: the game folder's name, as the program
# passes it to changetoexefolder; datafolder: the folder whose files go into NAME.data (the font,
# the textures, the sounds), as the program finds them beside itself on the desktop.
function(vantorel_web_page program caption folder datafolder)
  set_target_properties(${program} PROPERTIES SUFFIX ".js")
  target_link_options(${program} PRIVATE ${VANTOREL_WEB_LINK_OPTIONS}
                      "SHELL:--preload-file ${datafolder}@/installed")
  set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${VANTOREL_WEB_DIR}/web.js)
  set(VANTOREL_PAGE_PROGRAM ${program})
  set(VANTOREL_PAGE_CAPTION ${caption})
  set(VANTOREL_PAGE_FOLDER ${folder})
  get_target_property(outdir ${program} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT outdir)
    set(outdir ${CMAKE_BINARY_DIR})
  endif()
  configure_file(${VANTOREL_WEB_DIR}/page.html ${outdir}/${program}.html @ONLY)
endfunction()
