#!/usr/bin/env bash
# Builds Vantorel Setup and starts it; under a virtual display when there is no display.
set -euo pipefail
source "$(dirname "$0")/common.sh"
ensurepackages "$root/scripts/packages-run.txt"
buildtree "$root/build" -DVANTOREL_TESTS=OFF
if [ -n "${DISPLAY:-}" ]; then
  exec "$root/build/vantorel-setup"
fi
echo "No DISPLAY: starting Vantorel Setup under a virtual display (Xvfb); it ends when you close it or press Escape in it."
exec xvfb-run -a -s "-screen 0 1024x768x24" "$root/build/vantorel-setup"
