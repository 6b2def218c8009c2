#!/usr/bin/env bash
# installtest.sh BUILD CONSUMER CXX CMAKE DEMO GAME
# Installs the build folder BUILD into a temporary prefix and checks what a user of the package
# gets: the layout, a project outside the tree (CONSUMER) built with find_package and with
# pkg-config against the installed files, the example game DEMO (demo/demo.cpp) copied unchanged
# into a game's folder and built both ways (with find_package through the project GAME), and the
# installed programs and the two example games started under a private X server, by the
# installing user and by a player who may not write the install.
set -euo pipefail
build=$1
consumer=$2
cxx=$3
cmake=$4
demo=$5
gameproject=$6
source "$(dirname "$0")/../../scripts/common.sh"  # startxvfb

work=$(mktemp -d "${TMPDIR:-/tmp}/vantorel-install.XXXXXX")
xserver=""
program=""
cleanup() {
  if [ -n "$program" ]; then kill "$program" 2>/dev/null || true; fi
  if [ -n "$xserver" ]; then kill "$xserver" 2>/dev/null || true; fi
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "install test: $*" >&2
  exit 1
}

# Runs a command with its output in a log that is shown only when it fails.
logged() {
  local log=$1
  shift
  if ! "$@" >"$work/$log.log" 2>&1; then
    cat "$work/$log.log" >&2
    fail "failed: $*"
  fi
}

cachevalue() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
bindir=$(cachevalue CMAKE_INSTALL_BINDIR)
libdir=$(cachevalue CMAKE_INSTALL_LIBDIR)
includedir=$(cachevalue CMAKE_INSTALL_INCLUDEDIR)
datadir=$(cachevalue CMAKE_INSTALL_DATAROOTDIR)  # the data folder is the data root unless set apart
prefix=$work/prefix

#--------------------------------------------------------------------------- install and layout
echo "== cmake --install into a temporary prefix"
logged install "$cmake" --install "$build" --prefix "$prefix"

for file in "$libdir/libvantorel.a" "$includedir/vantorel/vantorel.h" "$includedir/vantorel/core/core.h" \
  "$includedir/vantorel/input/input.h" "$includedir/vantorel/menu/menu.h" "$includedir/vantorel/sound/sound.h" \
  "$includedir/vantorel/startup/startup.h" "$datadir/vantorel/examples/demo.cpp" \
  "$includedir/vantorel/display/display.h" "$includedir/vantorel/files/files.h" \
  "$libdir/pkgconfig/vantorel.pc" "$libdir/cmake/vantorel/vantorelConfig.cmake" \
  "$libdir/cmake/vantorel/vantorelConfigVersion.cmake"; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done

# The framework holds no program: no header of the setup program is installed, none of the
# installed ones declares its screen or entry point, and the library defines none of them.
[ ! -e "$prefix/$includedir/vantorel/app" ] || fail "the setup program's headers are installed: $includedir/vantorel/app"
programnames='textcolor|createsetupmenu|createsetupscreen|runsetupframe|startsetup|SDL_main'
if grep -rEnw "$programnames" "$prefix/$includedir/vantorel" >"$work/declared.txt"; then
  fail "the installed headers declare the setup program's names: $(cat "$work/declared.txt")"
fi
if nm -C --defined-only "$prefix/$libdir/libvantorel.a" | grep -Ew "$programnames" >"$work/defined.txt"; then
  fail "libvantorel.a holds the setup program: $(cat "$work/defined.txt")"
fi

# checkprogram NAME FOLDER DATA...: bin/NAME is a relative link to FOLDER/NAME, with DATA beside it.
checkprogram() {
  local name=$1 folder=$2 link target resolved
  shift 2
  link=$prefix/$bindir/$name
  [ -L "$link" ] || fail "$bindir/$name is not a symbolic link"
  target=$(readlink "$link")
  case "$target" in /*) fail "$bindir/$name points at the absolute path $target" ;; esac
  resolved=$(readlink -f "$link")
  [ "$resolved" = "$(readlink -f "$prefix/$folder/$name")" ] || fail "$bindir/$name leads to $resolved"
  [ -x "$resolved" ] || fail "$folder/$name is not an executable"
  for data in "$@"; do
    [ -f "$(dirname "$resolved")/$data" ] || fail "$data is not beside $folder/$name"
  done
}
checkprogram vantorel-setup "$libdir/vantorel" font.bmp vtl.bmp
checkprogram vantorel-demo "$libdir/vantorel-demo" font.bmp texture/brick.tga texture/checker.tga texture/glass.tga \
  texturelow/brick.tga sound/open.wav sound/close.wav

# A staged install for packaging: everything lands under DESTDIR, and what refers to the prefix
# names the final one, not the staging folder.
echo "== staged install with DESTDIR"
DESTDIR="$work/stage" logged stage "$cmake" --install "$build" --prefix /opt/vantorel
stage=$work/stage/opt/vantorel
[ "$(readlink "$stage/$bindir/vantorel-setup")" = "$(readlink "$prefix/$bindir/vantorel-setup")" ] ||
  fail "the staged bin/vantorel-setup link differs: $(readlink "$stage/$bindir/vantorel-setup")"
[ -f "$stage/$libdir/vantorel/vantorel-setup" ] || fail "the staged install has no $libdir/vantorel/vantorel-setup"
grep -qx "prefix=/opt/vantorel" "$stage/$libdir/pkgconfig/vantorel.pc" ||
  fail "the staged vantorel.pc names another prefix: $(grep '^prefix=' "$stage/$libdir/pkgconfig/vantorel.pc")"

#--------------------------------------------------------------------------- consumers
echo "== a project built with find_package(vantorel)"
logged configure "$cmake" -S "$consumer" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
logged build "$cmake" --build "$work/cmake-build"
mkdir "$work/run-cmake"
"$work/cmake-build/consumer" "$work/run-cmake" || fail "the find_package consumer failed"

echo "== a project built with pkg-config"
export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
flags=$(pkg-config --cflags --libs vantorel) || fail "pkg-config does not find vantorel"
case "$flags" in *"$prefix/$includedir"*) ;; *) fail "pkg-config names no installed include folder: $flags" ;; esac
# shellcheck disable=SC2086  # the flags are a list of words
logged compile "$cxx" -o "$work/pc-consumer" "$consumer/consumer.cpp" $flags
mkdir "$work/run-pc"
"$work/pc-consumer" "$work/run-pc" || fail "the pkg-config consumer failed"

# The example a game developer copies, as docs/game-developers.md says: the installed demo.cpp
# (demo/demo.cpp as it stands) as the main.cpp of a game of their own, built against the install
# alone, with the installed demo's data beside it.
echo "== the installed demo.cpp as a game's main.cpp, built with find_package(vantorel) and with pkg-config"
demodata=$prefix/$libdir/vantorel-demo
example=$prefix/$datadir/vantorel/examples/demo.cpp
cmp -s "$demo" "$example" || fail "the installed $datadir/vantorel/examples/demo.cpp is not demo/demo.cpp"
for way in cmake pc; do
  mkdir "$work/game-$way"
  cp "$example" "$work/game-$way/main.cpp"
  cp -R "$demodata/font.bmp" "$demodata/texture" "$demodata/texturelow" "$demodata/sound" "$work/game-$way/"
done
cp "$gameproject/CMakeLists.txt" "$work/game-cmake/"
logged game-configure "$cmake" -S "$work/game-cmake" -B "$work/game-cmake/build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
logged game-build "$cmake" --build "$work/game-cmake/build"
mv "$work/game-cmake/build/mygame" "$work/game-cmake/mygame"
rm -rf "$work/game-cmake/build"
# shellcheck disable=SC2086  # the flags are a list of words
(cd "$work/game-pc" && logged game-compile "$cxx" -o mygame main.cpp $flags)

#--------------------------------------------------------------------------- installed programs
echo "== the installed programs, started through bin from another folder"
command -v Xvfb >/dev/null || fail "Xvfb is missing (package xvfb)"
command -v xdotool >/dev/null || fail "xdotool is missing (package xdotool)"
startxvfb "$work/xvfb.log" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
xserver=$xvfbpid
export DISPLAY=":$xvfbnumber"
export SDL_AUDIODRIVER=dummy  # the games' sounds go nowhere

# runprogram NAME TITLE [PATH]: starts bin/NAME (or the program at PATH) in a folder of its own,
# waits for its window and leaves it with Escape, as a user does; the program must end by itself
# with status 0. The words in the array runner, when set, start it (as another user).
runner=()
runprogram() {
  local name=$1 title=$2 path=${3:-$prefix/$bindir/$1} window status
  mkdir -p "$work/elsewhere-$name"
  (cd "$work/elsewhere-$name" && exec "${runner[@]}" "$path" >"$work/$name.out" 2>"$work/$name.err") &
  program=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -n1) ||
    fail "$name shows no window \"$title\": $(cat "$work/$name.err")"
  # Escape is held until the program ends: a key that goes down and up between two frames is never seen.
  # The program ends on the key, so what counts is that it ended, not how xdotool fared with a
  # window that went away under it; what xdotool said only explains a program that did not end.
  xdotool mousemove --window "$window" 320 240 windowfocus --sync "$window" keydown Escape \
    >"$work/xdotool.txt" 2>&1 || true
  for _ in $(seq 200); do
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
  done
  xdotool keyup Escape >>"$work/xdotool.txt" 2>&1 || true
  kill -0 "$program" 2>/dev/null && fail "$name does not end on Escape; xdotool said: $(cat "$work/xdotool.txt")"
  status=0
  wait "$program" || status=$?
  program=""
  [ "$status" -eq 0 ] || fail "$name ended with status $status: $(cat "$work/$name.err")"
  [ -z "$(ls -A "$work/elsewhere-$name")" ] || fail "$name wrote into the folder it was started from"
}

runprogram vantorel-setup "Vantorel Setup"
settings=$prefix/$libdir/vantorel/hwconfig.cfg
[ -f "$settings" ] || fail "vantorel-setup wrote no hwconfig.cfg into its folder"
[ "$(stat -c %s "$settings")" -eq 444 ] || fail "hwconfig.cfg is $(stat -c %s "$settings") bytes, not 444"

# The installed vantorel-config finds the same file through its own link in bin.
(cd "$work" && "$prefix/$bindir/vantorel-config" check >"$work/check.out" 2>&1) ||
  fail "vantorel-config check rejects the file vantorel-setup wrote: $(cat "$work/check.out")"
(cd "$work" && "$prefix/$bindir/vantorel-config" show >"$work/show.out" 2>&1) || fail "vantorel-config show failed"
grep -q "$settings" "$work/show.out" || fail "vantorel-config does not work on $settings: $(head -n2 "$work/show.out")"

# The installed demo, and the two games built from its source, each with the data beside it.
for name in vantorel-demo game-cmake game-pc; do
  case $name in
  game-*) runprogram "$name" "Vantorel Demo" "$work/$name/mygame" ;;
  *) runprogram "$name" "Vantorel Demo" ;;
  esac
  grep -qx "textures: brick.tga checker.tga glass.tga" "$work/$name.out" ||
    fail "$name did not find its textures: $(cat "$work/$name.out") $(cat "$work/$name.err")"
done

#--------------------------------------------------------------------------- a player of a system install
# A player who may not write the installed game folder (a system-wide install under /opt) gets
# a game folder of their own in the XDG data home; the installed one stays as it was. As root
# the player is the user nobody; otherwise the game folder is made read-only for this user.
echo "== the installed setup program, run by a player who may not write the game folder"
game=$prefix/$libdir/vantorel
home=$work/home
mkdir "$home"
chmod 755 "$work"
if [ "$(id -u)" -eq 0 ]; then
  chown 65534:65534 "$home"
  runner=(setpriv --reuid=65534 --regid=65534 --clear-groups env -u XDG_DATA_HOME HOME="$home")
else
  chmod a-w "$game"
  runner=(env -u XDG_DATA_HOME HOME="$home")
fi
before=$(ls -l --time-style=full-iso "$game"; md5sum "$game"/*)
runprogram vantorel-setup "Vantorel Setup"
playersettings=$home/.local/share/vantorel/hwconfig.cfg
[ -f "$playersettings" ] || fail "vantorel-setup wrote no $playersettings for a player: $(cat "$work/vantorel-setup.err")"
[ "$(stat -c %s "$playersettings")" -eq 444 ] || fail "the player's hwconfig.cfg is $(stat -c %s "$playersettings") bytes"
[ "$(stat -c %a "$home/.local/share/vantorel")" = 700 ] || fail "the player's game folder is not private"
[ "$(readlink "$home/.local/share/vantorel/font.bmp")" = "$(readlink -f "$game")/font.bmp" ] ||
  fail "font.bmp is not linked into the player's game folder"
[ "$(ls -l --time-style=full-iso "$game"; md5sum "$game"/*)" = "$before" ] || fail "the player's run changed $game"
(cd "$work" && "${runner[@]}" "$prefix/$bindir/vantorel-config" show >"$work/playershow.out" 2>&1) ||
  fail "vantorel-config show failed for the player: $(cat "$work/playershow.out")"
grep -qx "file *$playersettings" "$work/playershow.out" ||
  fail "vantorel-config does not show the player's file: $(head -n1 "$work/playershow.out")"
chmod u+w "$game"

echo "install test: all checks passed"
