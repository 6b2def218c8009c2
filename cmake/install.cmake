# install.cmake: what `cmake --install` lays out under the prefix.
#
#   lib/libvantorel.a                     the framework
#   include/vantorel/vantorel.h           umbrella header, beside core/core.h, input/input.h, ... (the
#                                         framework only: no header of the setup program)
#   lib/pkgconfig/vantorel.pc             for pkg-config builds
#   lib/cmake/vantorel/                   for find_package(vantorel), target vantorel::vantorel
#   lib/vantorel/                         the game folder: vantorel-setup, font.bmp, vtl.bmp
#   lib/vantorel-demo/                    vantorel-demo, font.bmp, texture/*.tga, texturelow/*.tga, sound/*.wav
#   bin/vantorel-setup, bin/vantorel-demo relative symbolic links into those folders
#   share/applications/vantorel-setup.desktop, share/icons/hicolor/32x32/apps/vantorel-setup.png
#                                         the menu entry and its icon
#   share/vantorel/examples/demo.cpp     the demo's source, for a game to start from
#   share/doc/vantorel/, share/doc/vantorel-dev/   copyright and changelog of the two packages
#
# The programs find their data through the folder of their executable, so the links in bin
# may be started from anywhere; a player who may not write that folder gets a game folder of
# their own (see core/folder.cpp). Two components: "dev" (library, headers, CMake and pkg-config
# files) and the default one, the programs and their data; cmake/package.cmake makes a Debian
# package of each.
include(CMakePackageConfigHelpers)

set(VANTOREL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vantorel)
set(VANTOREL_GAME_DIR ${CMAKE_INSTALL_LIBDIR}/vantorel)
set(VANTOREL_DEMO_DIR ${CMAKE_INSTALL_LIBDIR}/vantorel-demo)

#--------------------------------------------------------------------------- library and headers
# The installed headers use C++17 library traits; consumers get at least that standard.
target_compile_features(vantorel INTERFACE cxx_std_17)
# Both #include <vantorel/vantorel.h> and #include "vantorel.h" work for an installed consumer.
target_include_directories(vantorel INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(TARGETS vantorel EXPORT vantorelTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
include(${CMAKE_CURRENT_LIST_DIR}/installheaders.cmake)
# The demo's source, the example a game starts from: a copy builds against the install as it stands.
install(FILES ${PROJECT_SOURCE_DIR}/demo/demo.cpp DESTINATION ${CMAKE_INSTALL_DATADIR}/vantorel/examples COMPONENT dev)

#--------------------------------------------------------------------------- CMake package
install(EXPORT vantorelTargets NAMESPACE vantorel:: DESTINATION ${VANTOREL_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vantorelConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/vantorelConfig.cmake
                              INSTALL_DESTINATION ${VANTOREL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vantorelConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vantorelConfig.cmake ${PROJECT_BINARY_DIR}/vantorelConfigVersion.cmake
        DESTINATION ${VANTOREL_CMAKE_DIR} COMPONENT dev)

#--------------------------------------------------------------------------- pkg-config
# Written at install time, so that the file names the prefix that `cmake --install` was given.
set(VANTOREL_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(VANTOREL_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(VANTOREL_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
install(CODE "
  set(VANTOREL_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(VANTOREL_PC_LIBDIR [=[${VANTOREL_PC_LIBDIR}]=])
  set(VANTOREL_PC_INCLUDEDIR [=[${VANTOREL_PC_INCLUDEDIR}]=])
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  set(pcdir \"${VANTOREL_PC_DIR}\")
  if(NOT IS_ABSOLUTE \"\${pcdir}\")
    set(pcdir \"\${CMAKE_INSTALL_PREFIX}/\${pcdir}\")
  endif()
  set(pcfile \"\$ENV{DESTDIR}\${pcdir}/vantorel.pc\")
  message(STATUS \"Installing: \${pcfile}\")
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/vantorel.pc.in\" \"\${pcfile}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${pcfile}\")
" COMPONENT dev)

#--------------------------------------------------------------------------- programs
# Installs a program into its own folder with the data files it reads from there, and puts a
# relative symbolic link to it into the bin folder (made at install time, so DESTDIR and
# --prefix are honoured).
function(vantorel_install_program target folder)
  install(TARGETS ${target} RUNTIME DESTINATION ${folder})
  install(CODE "
    set(bindir \"${CMAKE_INSTALL_BINDIR}\")
    set(programdir \"${folder}\")
    foreach(dir bindir programdir)
      if(NOT IS_ABSOLUTE \"\${\${dir}}\")
        set(\${dir} \"\${CMAKE_INSTALL_PREFIX}/\${\${dir}}\")
      endif()
    endforeach()
    file(RELATIVE_PATH target \"\${bindir}\" \"\${programdir}/${target}\")
    set(link \"\$ENV{DESTDIR}\${bindir}/${target}\")
    message(STATUS \"Installing: \${link} -> \${target}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${bindir}\")
    file(REMOVE \"\${link}\")
    file(CREATE_LINK \"\${target}\" \"\${link}\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${link}\")
  ")
endfunction()

vantorel_install_program(vantorel-setup ${VANTOREL_GAME_DIR})
install(FILES ${CMAKE_BINARY_DIR}/font.bmp ${CMAKE_BINARY_DIR}/vtl.bmp DESTINATION ${VANTOREL_GAME_DIR})

if(TARGET vantorel-demo)
  vantorel_install_program(vantorel-demo ${VANTOREL_DEMO_DIR})
  install(FILES ${CMAKE_BINARY_DIR}/font.bmp DESTINATION ${VANTOREL_DEMO_DIR})
  foreach(folder texture texturelow)
    install(DIRECTORY ${PROJECT_BINARY_DIR}/demo/${folder}/ DESTINATION ${VANTOREL_DEMO_DIR}/${folder}
            FILES_MATCHING PATTERN "*.tga")
  endforeach()
  install(DIRECTORY ${PROJECT_BINARY_DIR}/demo/sound/ DESTINATION ${VANTOREL_DEMO_DIR}/sound
          FILES_MATCHING PATTERN "*.wav")
endif()

#--------------------------------------------------------------------------- desktop and documents
# Debian asks for manual pages and changelogs compressed the same way on every build: gzip -9n,
# no name or time in the file.
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/man)
function(vantorel_gzip source output)
  get_filename_component(name ${output} NAME)
  add_custom_command(
    OUTPUT ${output}
    COMMAND gzip -9n -c ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${name}")
  add_custom_target(vantorel-gzip-${name} ALL DEPENDS ${output})
endfunction()

function(vantorel_install_manpage page)
  get_filename_component(name ${page} NAME)
  vantorel_gzip(${page} ${PROJECT_BINARY_DIR}/man/${name}.gz)
  install(FILES ${PROJECT_BINARY_DIR}/man/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
vantorel_install_manpage(${CMAKE_CURRENT_LIST_DIR}/man/vantorel-setup.1)
vantorel_install_manpage(${PROJECT_SOURCE_DIR}/app/configtool/vantorel-config.1)
if(TARGET vantorel-demo)
  vantorel_install_manpage(${CMAKE_CURRENT_LIST_DIR}/man/vantorel-demo.1)
endif()

install(FILES ${CMAKE_CURRENT_LIST_DIR}/vantorel-setup.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/vantorel-setup.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)
set(VANTOREL_CHANGELOG ${PROJECT_BINARY_DIR}/changelog.gz)
vantorel_gzip(${CMAKE_CURRENT_LIST_DIR}/changelog ${VANTOREL_CHANGELOG})
foreach(component vantorel dev)
  set(docdir ${CMAKE_INSTALL_DATADIR}/doc/vantorel)
  if(component STREQUAL dev)
    set(docdir ${CMAKE_INSTALL_DATADIR}/doc/vantorel-dev)
  endif()
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${docdir} COMPONENT ${component})
  install(FILES ${VANTOREL_CHANGELOG} DESTINATION ${docdir} RENAME changelog.gz COMPONENT ${component})
endforeach()
