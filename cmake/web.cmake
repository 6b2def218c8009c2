# web.cmake: the browser build's pages. Each program is a page of four files beside each other in
# the build folder: NAME.html (platform/web/page.html), NAME.js, NAME.wasm and NAME.data, the data
# files the program reads, unpacked under /installed before it starts. Served as they stand from
# any web server; scripts/web.sh builds them.
#
# The page's parts and vantorel_web_page() are the same for the project's pages and for a game's
# own, built against the installed framework: cmake/vantorelweb.cmake, installed beside the
# framework's CMake files with platform/web's page.html, web.js and sdl12.h.
set(VANTOREL_WEB_DIR ${PROJECT_SOURCE_DIR}/platform/web)
include(${CMAKE_CURRENT_LIST_DIR}/vantorelweb.cmake)

# The SDL 1.2 calls that Emscripten's headers leave out, before each file of the framework and its
# programs (an installed framework gives a game's files the same, from its own copy).
target_compile_options(vantorel PUBLIC "SHELL:-include ${VANTOREL_WEB_DIR}/sdl12.h")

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

#--------------------------------------------------------------------------- installing for a game's page
# cmake --install build-web/pages --prefix /opt/vantorel-web: the framework built for the browser
# (lib/libvantorel.a, include/vantorel/), and in lib/cmake/vantorel/ the files find_package(vantorel)
# reads in a game's emcmake build, with vantorel_web_page() and the page's parts (web/).
set(VANTOREL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vantorel)
install(TARGETS vantorel ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
include(${CMAKE_CURRENT_LIST_DIR}/installheaders.cmake)
include(CMakePackageConfigHelpers)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vantorelWebConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/web/vantorelConfig.cmake INSTALL_DESTINATION ${VANTOREL_CMAKE_DIR}
                              PATH_VARS CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/web/vantorelConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/web/vantorelConfig.cmake ${PROJECT_BINARY_DIR}/web/vantorelConfigVersion.cmake
              ${CMAKE_CURRENT_LIST_DIR}/vantorelweb.cmake DESTINATION ${VANTOREL_CMAKE_DIR} COMPONENT dev)
install(FILES ${VANTOREL_WEB_DIR}/page.html ${VANTOREL_WEB_DIR}/web.js ${VANTOREL_WEB_DIR}/sdl12.h
        DESTINATION ${VANTOREL_CMAKE_DIR}/web COMPONENT dev)
