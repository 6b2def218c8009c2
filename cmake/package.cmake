# package.cmake: Debian and RPM packages from the install rules, made with `cpack -G DEB` and
# `cpack -G RPM` in the build.
#
#   vantorel_<version>_<arch>.deb      the programs, their data, the man page and the menu entry:
#   vantorel-<version>-1.<arch>.rpm    /usr/lib/vantorel/ is the game folder, /usr/bin holds the links
#   vantorel-dev_<version>_<arch>.deb  the static library, headers, CMake and pkg-config files
#   vantorel-dev-<version>-1.<arch>.rpm
#
# The library dependencies of the programs are computed by dpkg-shlibdeps (package dpkg-dev) and
# by rpmbuild's dependency generators (package rpm).
set(VANTOREL_PACKAGE_MAINTAINER "Vantorel developers <vantorel@example.org>"
    CACHE STRING "Maintainer field of the Debian packages")

set(CPACK_PACKAGE_NAME vantorel)
set(CPACK_PACKAGE_VENDOR "Vantorel developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL vantorel dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VANTOREL_PACKAGE_MAINTAINER}")
# "games" would put the programs into /usr/games; a setup tool belongs with the other programs.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

set(CPACK_DEBIAN_VANTOREL_PACKAGE_NAME vantorel)
set(CPACK_COMPONENT_VANTOREL_DESCRIPTION
    "hardware setup program of the game Vantorel
Vantorel Setup opens one window in which the player chooses the screen
resolution, full screen, sound, the on-screen interface, the colour of the
interface text and the texture detail of the game Vantorel. The choices are
saved in hwconfig.cfg, in the player's own game folder ~/.local/share/vantorel.
.
The package also holds vantorel-config, which shows, checks and changes that
file without a window, and vantorel-demo, a small program that shows the
facilities of the game's framework.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME vantorel-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libsdl1.2-dev, libgl-dev")
set(CPACK_COMPONENT_DEV_DESCRIPTION
    "game framework of Vantorel - development files
The framework that Vantorel and its setup program share: per-frame input
snapshots, an immediate-mode menu, bitmap-font text, a texture table with mip
levels, a TGA loader, BMP screenshots, viewports and a directory lister, on
SDL 1.2 and OpenGL 1.x.
.
This package holds the static library, its headers, and the files for
find_package(vantorel) and pkg-config.")

#--------------------------------------------------------------------------- RPM
# The same two packages for Fedora and openSUSE players, with the same texts: the first line of a
# description above is the summary, the rest the description.
set(CPACK_RPM_COMPONENT_INSTALL ON)
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_RELEASE_DIST OFF)
# As cmake/copyright says: no licence has been granted.
set(CPACK_RPM_PACKAGE_LICENSE "LicenseRef-NoLicenceGranted-AllRightsReserved")
set(CPACK_RPM_PACKAGE_GROUP "Amusements/Games")
set(CPACK_RPM_PACKAGE_AUTOREQPROV ON)
# The packager is the maintainer of the Debian packages. rpmbuild would strip the static library
# of the debugging information a developer's debugger needs, and link every program's build id
# under /usr/lib/.build-id, a folder of the system's.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${VANTOREL_PACKAGE_MAINTAINER}
%define __brp_strip_static_archive /bin/true
%define _build_id_links none")
# The development files in the RPM's library folder: cmake/rpmlibdir.cmake moves them there.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CPACK_VANTOREL_RPM_LIBDIR lib64)
else()
  set(CPACK_VANTOREL_RPM_LIBDIR lib)
endif()
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/rpmlibdir.cmake)
set(CPACK_RPM_VANTOREL_PACKAGE_NAME vantorel)
# Fedora and openSUSE name a package of headers and libraries "-devel", and their tools look for
# that name (rpmlint takes every header in a package of another name for a misplaced one).
set(CPACK_RPM_DEV_PACKAGE_NAME vantorel-devel)
set(CPACK_RPM_DEV_PACKAGE_PROVIDES "vantorel-dev = ${PROJECT_VERSION}")
set(CPACK_RPM_DEV_PACKAGE_GROUP "Development/Libraries")
# What the installed vantorel.pc asks for, by the names both distributions give those files.
set(CPACK_RPM_DEV_PACKAGE_REQUIRES "pkgconfig(sdl), pkgconfig(gl)")
foreach(component VANTOREL DEV)
  set(text "${CPACK_COMPONENT_${component}_DESCRIPTION}")
  string(FIND "${text}" "\n" newline)
  string(SUBSTRING "${text}" 0 ${newline} summary)
  math(EXPR newline "${newline} + 1")
  string(SUBSTRING "${text}" ${newline} -1 text)
  string(REPLACE "\n.\n" "\n\n" text "${text}")
  string(SUBSTRING "${summary}" 0 1 first)
  string(TOUPPER "${first}" first)
  string(SUBSTRING "${summary}" 1 -1 summary)
  set(CPACK_RPM_${component}_PACKAGE_SUMMARY "${first}${summary}")
  set(CPACK_RPM_${component}_PACKAGE_DESCRIPTION "${text}")
endforeach()
# The folders of the file system and of other packages stay theirs; only the project's own are
# owned (the game folders, include/vantorel, lib/cmake/vantorel, the doc folders).
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/lib/pkgconfig /usr/lib/cmake /usr/lib64 /usr/lib64/pkgconfig /usr/lib64/cmake /usr/share/applications /usr/share/icons /usr/share/icons/hicolor
    /usr/share/icons/hicolor/32x32 /usr/share/icons/hicolor/32x32/apps /usr/share/man /usr/share/man/man1
    /usr/share/doc)
# The Debian changelog in RPM's form: "* Day Mon DD YYYY Name <mail> - version-release", then items.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog changelog)
set(rpmchangelog "")
set(items "")
foreach(line IN LISTS changelog)
  if(line MATCHES "^  \\* (.*)")
    string(APPEND items "- ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^    (.*)")
    string(APPEND items "  ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^ -- (.*)  ([A-Z][a-z][a-z]), ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    string(APPEND rpmchangelog "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${CMAKE_MATCH_3} ${CMAKE_MATCH_5} ${CMAKE_MATCH_1}"
           " - ${PROJECT_VERSION}-${CPACK_RPM_PACKAGE_RELEASE}\n${items}\n")
    set(items "")
  endif()
endforeach()
file(WRITE ${PROJECT_BINARY_DIR}/rpm-changelog "${rpmchangelog}")
set(CPACK_RPM_CHANGELOG_FILE ${PROJECT_BINARY_DIR}/rpm-changelog)

include(CPack)
