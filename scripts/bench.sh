#!/usr/bin/env bash
# Builds the benchmark suite (optimised) and prints the table of our times against the peers'.
# bash scripts/bench.sh           full run (a few minutes)
# bash scripts/bench.sh --short   a quick pass that only keeps the suite working
# bash scripts/bench.sh --still   only the rows of the still setup screen and demo (half a minute)
set -euo pipefail
source "$(dirname "$0")/common.sh"
ensurepackages "$root/scripts/packages-run.txt" "$root/scripts/packages-test.txt"
buildtree "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DVANTOREL_TESTS=OFF -DVANTOREL_BENCH=ON
python3 "$root/bench/report.py" "$root/build-bench" "$@"
