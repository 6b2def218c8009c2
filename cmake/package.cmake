# package.cmake: Debian packages from the install rules, made with `cpack -G DEB` in the build.
#
#   vantorel_<version>_<arch>.deb      the programs, their data, the man page and the menu entry:
#                                      /usr/lib/vantorel/ is the game folder, /usr/bin holds the links
#   vantorel-dev_<version>_<arch>.deb  the static library, headers, CMake and pkg-config files
#
# The library dependencies of the programs are computed by dpkg-shlibdeps (package dpkg-dev).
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

include(CPack)
