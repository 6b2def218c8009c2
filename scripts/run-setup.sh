#!/usr/bin/env bash
# Builds Vantorel Setup and starts it; under a virtual display when there is no display.
set -euo pipefail
source "$(dirname "$0")/common.sh"
ensurepackages "$root/scripts/packages-run.txt"
buildtree "$root/build" -DVANTOREL_TESTS=OFF
program="$root/build/vantorel-setup"
if [ -n "${DISPLAY:-}" ]; then
  exec "$program"
fi

# No display: a private Xvfb that picks a free display number and tells it on a pipe; in a
# session of its own, so that Ctrl+C reaches the program and not the server it draws on.
exec 3< <(exec setsid Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null)
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
read -r -t 20 number <&3 || { echo "error: the virtual display (Xvfb) did not start" >&2; exit 1; }
export DISPLAY=":$number"
echo "No DISPLAY: Vantorel Setup runs under a virtual display (Xvfb, DISPLAY=:$number)."
echo "Drive it from another terminal, for example: DISPLAY=:$number xdotool key t   (Escape leaves it);"
echo "or press Ctrl+C here, which leaves it as closing its window does. Its settings go to $root/build/hwconfig.cfg."
status=0
"$program" || status=$?
exit "$status"
