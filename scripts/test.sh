#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
source "$(dirname "$0")/common.sh"
ensurepackages "$root/scripts/packages-run.txt" "$root/scripts/packages-test.txt"

echo "== build and unit, end-to-end tests"
buildtree "$root/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd "$root/build-test" && ctest --output-on-failure -j "$jobs" --timeout 600)
