#!/usr/bin/env bash
# Cross-builds the framework's file code and its tests for s390x, a big-endian host, and runs
# them under qemu-user: the byte-order code, the settings file (fault tests included), TGA and
# font loading, screenshots, the directory lister, the mip chain (what each level holds and what
# is uploaded, through stubs that keep it) and the numbers of formatted text. Tests that need a
# real OpenGL context stay with the native suite.
set -euo pipefail
source "$(dirname "$0")/common.sh"
ensurepackages "$root/scripts/packages-test.txt"

build="$root/build-bigendian"
cmake -S "$root/cmake/bigendian" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/s390x.cmake" >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
readelf -h "$build/config_test" | grep -q "big endian" || { echo "error: the cross build is not big-endian" >&2; exit 1; }

# The programs run through the s390x loader named by hand rather than under QEMU_LD_PREFIX: with
# a prefix qemu-user looks up every absolute path in it first, so "/" would open the prefix's own
# folder and a path walked one folder at a time from there would not find /tmp.
s390x=/usr/s390x-linux-gnu
# Each test program and the cases of it that draw nothing, named as the build names them.
failed=0
declare -A seen=()
while read -r test filter; do
  case "$test" in ''|'#'*) continue ;; esac
  program=$(basename "$test")
  [ -n "${seen[$program]:-}" ] && program="$(dirname "$test")_$program"
  seen[$(basename "$test")]=1
  echo "== s390x: $program $filter"
  output=()  # the results for the summary of scripts/test.sh
  [ -n "${VANTOREL_TEST_RESULTS:-}" ] && mkdir -p "$VANTOREL_TEST_RESULTS" &&
    output=(--gtest_output="xml:$VANTOREL_TEST_RESULTS/bigendian--$program.xml")
  (cd "$build" && qemu-s390x "$s390x/lib/ld64.so.1" --library-path "$s390x/lib" "./$program" --gtest_filter="$filter" --gtest_brief=1 "${output[@]}" </dev/null) || failed=1
done <"$root/cmake/bigendian/tests.txt"
exit $failed
