#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
source "$(dirname "$0")/common.sh"
ensurepackages "$root/scripts/packages-run.txt" "$root/scripts/packages-test.txt"

echo "== build and unit, end-to-end tests"
buildtree "$root/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd "$root/build-test" && VANTOREL_E2E_SDL=classic ctest --output-on-failure -j "$jobs" --timeout 600)

echo "== end-to-end tests again on sdl12-compat (SDL 1.2 over SDL 2, installed beside classic SDL 1.2)"
compat=$(dpkg -L libsdl1.2-compat | sed -n 's|/libSDL-1\.2\.so\.0$||p' | head -n1)
[ -n "$compat" ] || { echo "error: libsdl1.2-compat installs no libSDL-1.2.so.0" >&2; exit 1; }
# The harness checks in each program's memory map that it really runs on the library asked for.
(cd "$root/build-test" && LD_LIBRARY_PATH="$compat${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" VANTOREL_E2E_SDL=sdl12-compat \
  ctest --output-on-failure -j "$jobs" --timeout 600 -L e2e)

echo "== sanitized build (AddressSanitizer, UndefinedBehaviorSanitizer, no recovery): the same tests"
buildtree "$root/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOREL_SANITIZE=ON
sanitizers="abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/cmake/sanitize/lsan.supp:print_suppressions=0"
(cd "$root/build-sanitize" && ASAN_OPTIONS="$sanitizers:detect_leaks=1" \
  ctest --output-on-failure -j "$jobs" --timeout 600 -LE e2e)
# The real programs unload the system's OpenGL driver when their window closes, and what it still
# held is then reported from a place no suppression can name (the test programs keep the driver
# loaded for that reason; the setup program is not changed for its tests). So here every memory
# error and every undefined behaviour still stops a program, but leaks are left to the tests above.
(cd "$root/build-sanitize" && ASAN_OPTIONS="$sanitizers:detect_leaks=0" \
  ctest --output-on-failure -j "$jobs" --timeout 600 -L e2e)

echo "== fuzzing: every harness for a bounded time (bash scripts/fuzz.sh 600 for a longer run)"
bash "$root/scripts/fuzz.sh" 60

echo "== big-endian: the file code and its tests on s390x under qemu-user"
bash "$root/scripts/bigendian.sh"

echo "== benchmarks, short run: keeps the suite building and running; no timing is asserted"
bash "$root/scripts/bench.sh" --short

echo "== Windows: the cross-built programs, their packages and their tests under wine"
bash "$root/scripts/windows.sh" --test
