#!/usr/bin/env bash
# Builds Vantorel Setup for 64-bit Windows (build-windows/): SDL.dll from SDL 1.2's Debian source
# package, the programs, the data files, the zip and the installer. With --test it also runs the
# Windows tests under wine on a private X server.
set -euo pipefail
source "$(dirname "$0")/common.sh"

runtests=0
[ "${1:-}" = "--test" ] && runtests=1
out="$root/build-windows"
deps="$out/deps"
host=x86_64-w64-mingw32
winjobs=$((jobs < 6 ? jobs : 6))

ensurepackages "$root/scripts/packages-run.txt" "$root/scripts/packages-windows.txt"
mkdir -p "$deps"

# apt's own sources, each `deb` entry made a `deb-src` one, in a private copy of apt's state: the
# machine's configuration and package lists are never changed, and no host is named here.
privatesources() {
  local apt=$1 file
  rm -rf "$apt/sources.list.d"
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
  : >"$apt/sources.list"
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$apt/sources.list"
  fi
  for file in /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file" >"$apt/sources.list.d/$(basename "$file")"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    # deb822 stanzas: a Types line that holds deb says deb-src instead.
    sed -E '/^Types:/{/[[:space:]]deb([[:space:]]|$)/!s/.*/Types: none/;s/.*/Types: deb-src/}' "$file" |
      awk 'BEGIN{RS="";ORS="\n\n"} !/Types: none/' >"$apt/sources.list.d/$(basename "$file")"
  done
}

# SDL 1.2's source through apt-get source, unpacked under the cache with Debian's patches applied.
fetchsdlsource() {
  local apt="$deps/apt"
  privatesources "$apt"
  local options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "DPkg::Lock::Timeout=600"
    -o "APT::Sandbox::User=root")
  echo "Fetching SDL 1.2's source package through apt-get source"
  apt-get "${options[@]}" -qq update
  rm -rf "$deps/src"
  mkdir -p "$deps/src"
  (cd "$deps/src" && apt-get "${options[@]}" -qq source libsdl1.2 >/dev/null)
}

# SDL's version resource (src/main/win32/version.rc) as the source's own version says, which the
# source package's file does not (it names an older release).
sdlversionresource() {
  local source=$1 major minor micro
  major=$(sed -n 's/^SDL_MAJOR_VERSION=\([0-9]*\)$/\1/p' "$source/configure.in")
  minor=$(sed -n 's/^SDL_MINOR_VERSION=\([0-9]*\)$/\1/p' "$source/configure.in")
  micro=$(sed -n 's/^SDL_MICRO_VERSION=\([0-9]*\)$/\1/p' "$source/configure.in")
  [ -n "$major" ] && [ -n "$minor" ] && [ -n "$micro" ] || { echo "error: no SDL version in configure.in" >&2; return 1; }
  sed -i -E "s/(FILEVERSION|PRODUCTVERSION) [0-9]+,[0-9]+,[0-9]+,0/\1 $major,$minor,$micro,0/;
    s/\"(FileVersion|ProductVersion)\", \"[0-9]+, [0-9]+, [0-9]+, 0\\\\0\"/\"\1\", \"$major, $minor, $micro, 0\\\\0\"/" \
    "$source/src/main/win32/version.rc"
  grep -q "FILEVERSION $major,$minor,$micro,0" "$source/src/main/win32/version.rc" ||
    { echo "error: SDL's version resource was not set to $major.$minor.$micro" >&2; return 1; }
  echo "$major.$minor.$micro"
}

# What the packages say of SDL.dll (cmake/windows.cmake puts it in licence.txt): its licence, as its
# source has it, and where that source is.
sdlnotice() {
  local source=$1 version=$2 package
  package=$(basename "$source")
  mkdir -p "$deps/sdl/share/doc/SDL"
  cp "$source/COPYING" "$deps/sdl/share/doc/SDL/COPYING"
  cat >"$deps/sdl/share/doc/SDL/source.txt" <<NOTE
SDL.dll is SDL $version (Simple DirectMedia Layer, https://www.libsdl.org/), built for 64-bit
Windows from Debian's source package libsdl1.2, version ${package#libsdl1.2-} ($(cd "$deps/src" && ls ./*.dsc | sed 's|^\./||')):
on Debian, 'apt-get source libsdl1.2' fetches it. The one change made to it is its version
resource, which names $version. SDL is free software under the GNU Lesser General Public License,
version 2.1, whose text follows; you may replace SDL.dll with any build of SDL 1.2 of your own.
NOTE
}

# SDL.dll, its import library and headers under deps/sdl, built once: the cache is kept while
# the stamp names the same source package. Standard output stays where the program sends it
# (no stdout.txt beside the program), and windib is the video driver (no DirectX headers needed).
buildsdl() {
  local stamp="$deps/sdl/stamp" source version
  if [ -f "$stamp" ] && [ -f "$deps/sdl/bin/SDL.dll" ] && grep -q "with its version resource" "$stamp"; then return 0; fi
  fetchsdlsource
  source=$(find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name 'libsdl1.2-*' | head -n1)
  [ -n "$source" ] || { echo "error: apt-get source libsdl1.2 unpacked no source folder" >&2; return 1; }
  version=$(sdlversionresource "$source")
  echo "Cross-building SDL.dll $version from $(basename "$source")"
  rm -rf "$deps/sdl" "$deps/sdl-build"
  mkdir -p "$deps/sdl-build"
  (cd "$deps/sdl-build" && "$source/configure" --host=$host --prefix="$deps/sdl" --disable-directx \
    --disable-stdio-redirect --disable-static --enable-shared >"$deps/sdl-build.log" 2>&1 &&
    make -j "$winjobs" >>"$deps/sdl-build.log" 2>&1 && make install >>"$deps/sdl-build.log" 2>&1) || {
    echo "error: SDL 1.2 did not cross-build; the last lines of $deps/sdl-build.log:" >&2
    tail -n 20 "$deps/sdl-build.log" >&2
    return 1
  }
  sdlnotice "$source" "$version"
  echo "$(basename "$source") with its version resource" >"$stamp"
}

# GoogleTest for the unit tests under wine, cross-built once from Debian's source of it.
buildgtest() {
  [ -f "$deps/gtest/lib/libgtest.a" ] && return 0
  echo "Cross-building GoogleTest from /usr/src/googletest"
  rm -rf "$deps/gtest-build" "$deps/gtest"
  cmake -S /usr/src/googletest -B "$deps/gtest-build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps/gtest" -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=ON \
    >"$deps/gtest-build.log" 2>&1 &&
    cmake --build "$deps/gtest-build" -j "$winjobs" >>"$deps/gtest-build.log" 2>&1 &&
    cmake --install "$deps/gtest-build" >>"$deps/gtest-build.log" 2>&1 || {
    echo "error: GoogleTest did not cross-build; the last lines of $deps/gtest-build.log:" >&2
    tail -n 20 "$deps/gtest-build.log" >&2
    return 1
  }
}

buildsdl
buildgtest

# The data tools (font.bmp, vtl.bmp, the demo's TGA files) run here: a host build makes them,
# and for the tests the Linux programs that the Windows ones are compared with.
echo "== host build of the data tools (build-windows/host)"
hosttargets=(makedata maketga)
[ $runtests = 1 ] && hosttargets+=(vantorel-setup vantorel-config vantorel-data)
cmake -S "$root" -B "$out/host" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOREL_TESTS=OFF >/dev/null
cmake --build "$out/host" -j "$winjobs" --target "${hosttargets[@]}" >/dev/null

echo "== Windows build (build-windows/build)"
cmake -S "$root" -B "$out/build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_PREFIX_PATH="$deps/sdl;$deps/gtest" -DVANTOREL_HOST_TOOLS="$out/host" \
  -DVANTOREL_TESTS="$([ $runtests = 1 ] && echo ON || echo OFF)" >/dev/null
cmake --build "$out/build" -j "$winjobs"
(cd "$out/build" && cpack >/dev/null) || { echo "error: cpack made no zip or installer" >&2; exit 1; }
echo "Windows build: $out/build/vantorel-setup.exe; for players: $(cd "$out/build" && ls vantorel-*-win64.*)"
[ $runtests = 1 ] || exit 0

#--------------------------------------------------------------------------- tests under wine
echo "== Windows tests under wine"
began=$SECONDS
work=$(mktemp -d "${TMPDIR:-/tmp}/vantorel-windows-XXXXXX")
xvfb=""
# The prefix is this run's own: only its wine server is ended, by the prefix, never another's.
export WINEPREFIX="$out/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
cleanup() {
  set +e
  [ -d "$WINEPREFIX" ] && wineserver -k >/dev/null 2>&1
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  [ -n "$xvfb" ] && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A private X server (startxvfb in common.sh).
startxvfb "$work/xvfb.log" || { echo "error: Xvfb did not start; $work/xvfb.log:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
xvfb=$xvfbpid
export DISPLAY=":$xvfbnumber"

# A player whose name is not ASCII: the profile folder C:\users\<name> tests the UTF-8 paths.
# Wine links the profile's Desktop, Documents and Pictures to the home folder: a private one, so
# that what the programs save there (the demo's screenshots) stays in this run's folder.
export USER="山田" HOME="$work/home"
mkdir -p "$HOME"
rm -rf "$WINEPREFIX"
prefixbegan=$SECONDS
wineboot -i >/dev/null 2>&1 && wineserver -w
echo "wine prefix made in $((SECONDS - prefixbegan)) s (user $USER)"
# The server and wine's own services are kept running for the whole run, so that each program
# starts in a fraction of a second; they are started here, apart from the tests' output pipes,
# which they would otherwise hold open.
# A start that fails here only costs the first test its wait, so it is said and the run goes on.
wineserver -p || echo "warning: wine's server did not stay up; each program starts it again"
wine cmd /c exit </dev/null >/dev/null 2>&1 || echo "warning: wine's services did not start ahead of the tests"

junit=()  # the results for the summary of scripts/test.sh
[ -n "${VANTOREL_TEST_RESULTS:-}" ] && mkdir -p "$VANTOREL_TEST_RESULTS" && junit=(--output-junit "$VANTOREL_TEST_RESULTS/windows.xml")
(cd "$out/build" && ctest --output-on-failure -L windows -j "$winjobs" --timeout 300 "${junit[@]}")
# Debian's own python3, which has python3-pil
/usr/bin/python3 "$root/tests/e2e/windows_e2e.py" "$out/build" "$out/host"
/usr/bin/python3 "$root/tests/e2e/windows_package_e2e.py" "$out/build"
echo "Windows tests passed in $((SECONDS - began)) s"
