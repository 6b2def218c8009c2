#!/usr/bin/env bash
# Builds the browser pages of Vantorel Setup and its demo with Emscripten (build-web/): a host
# build makes the data files, emcmake the pages. With --test it also runs the web tests in
# headless Chromium against the native build's screens and files.
set -euo pipefail
source "$(dirname "$0")/common.sh"

runtests=0
[ "${1:-}" = "--test" ] && runtests=1
out="$root/build-web"
webjobs=$((jobs < 6 ? jobs : 6))

ensurepackages "$root/scripts/packages-run.txt" "$root/scripts/packages-web.txt"

# Emscripten's JavaScript tools need the node modules Debian installs (acorn), which a node that
# is not Debian's does not look for.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
# The system libraries come from Debian's prebuilt cache (/usr/share/emscripten/cache), which is
# frozen: Emscripten only reads it, as any user, and builds nothing into it (EM_CACHE may name
# another cache).

echo "== host build of the data tools and the native programs (build-web/host)"
hosttargets=(makedata maketga vantorel-data vantorel-demo-data)
[ $runtests = 1 ] && hosttargets+=(vantorel-setup vantorel-demo)
cmake -S "$root" -B "$out/host" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOREL_TESTS=OFF >/dev/null
cmake --build "$out/host" -j "$webjobs" --target "${hosttargets[@]}" >/dev/null

echo "== the pages (build-web/pages)"
emcmake cmake -S "$root" -B "$out/pages" -DCMAKE_BUILD_TYPE=Release -DVANTOREL_HOST_TOOLS="$out/host" >/dev/null
cmake --build "$out/pages" -j "$webjobs"
for page in vantorel-setup demo/vantorel-demo; do
  for suffix in html js wasm data; do
    [ -f "$out/pages/$page.$suffix" ] || { echo "error: the build made no $page.$suffix" >&2; exit 1; }
  done
done
echo "The pages: $out/pages/vantorel-setup.html and $out/pages/demo/vantorel-demo.html;"
echo "serve the folder, e.g. python3 -m http.server -d $out/pages -b 127.0.0.1 8000"

[ $runtests = 1 ] || exit 0
# A game of one's own, as docs/game-developers.md builds it: the framework installed for the browser,
# and a copy of the demo outside the tree with its data, built against the install alone; the page
# goes under the pages' folder (game/mygame.html), for the tests' server.
echo "== a game's page built against the installed framework (build-web/framework, build-web/pages/game)"
rm -rf "$out/framework" "$out/game" "$out/pages/game"
cmake --install "$out/pages" --prefix "$out/framework" >/dev/null
mkdir -p "$out/game/data"
cp "$root/demo/demo.cpp" "$out/game/main.cpp"
cp "$root/tests/install/game/CMakeLists.txt" "$out/game/"
cp -R "$out/host/demo/font.bmp" "$out/host/demo/texture" "$out/host/demo/texturelow" "$out/host/demo/sound" "$out/game/data/"
emcmake cmake -S "$out/game" -B "$out/pages/game" -DCMAKE_BUILD_TYPE=Release -Dvantorel_DIR="$out/framework/lib/cmake/vantorel" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
cmake --build "$out/pages/game" -j "$webjobs" >/dev/null
for suffix in html js wasm data; do
  [ -f "$out/pages/game/mygame.$suffix" ] || { echo "error: the game's build made no mygame.$suffix" >&2; exit 1; }
done

echo "== the web tests in headless Chromium"
/usr/bin/python3 "$root/tests/web/web_e2e.py" "$out/pages" "$out/host"
