#!/usr/bin/env bash
# Builds the fuzzing harnesses (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and
# runs each of them for the given number of seconds, all at the same time, on its seed corpus and
# on what earlier runs found. Prints the executions reached per harness; fails when any harness
# found an input that breaks the framework (kept in build-fuzz/artifacts/).
#   bash scripts/fuzz.sh            # 600 seconds per harness
#   bash scripts/fuzz.sh 45 tga     # 45 seconds, the TGA harness only
set -euo pipefail
source "$(dirname "$0")/common.sh"
ensurepackages "$root/scripts/packages-run.txt" "$root/scripts/packages-test.txt"

seconds=${1:-600}
shift || true
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(config tga font drawtext textbox filespec)
build="$root/build-fuzz"

cmake -S "$root/fuzz" -B "$build" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build" -j "$jobs" --target $(printf 'fuzz_%s ' "${harnesses[@]}") >/dev/null

# The built font as the font harness's best seed, when a main build has made one.
font=""
for candidate in "$root"/build*/font.bmp; do [ -f "$candidate" ] && font=$candidate && break; done
rm -rf "$build/seeds"
python3 "$root/fuzz/makeseeds.py" "$build/seeds" $font
mkdir -p "$build/artifacts" "$build/logs"

# The settings harness saves with fsync at every input: a memory-backed temporary folder keeps that cheap.
[ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/cmake/sanitize/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for name in "${harnesses[@]}"; do
  mkdir -p "$build/corpus/$name"
  (cd "$build" && exec "./fuzz_$name" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2560 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" \
      "$build/corpus/$name" "$build/seeds/$name" >"$build/logs/$name.log" 2>&1) &
  eval "pid_$name=$!"
done

failed=0
printf '%-10s %14s %12s %8s  %s\n' harness executions "execs/s" corpus result
for name in "${harnesses[@]}"; do
  pid_var="pid_$name"
  if wait "${!pid_var}"; then result=clean; else result="FOUND A FAULT (see $build/logs/$name.log)"; failed=1; fi
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$name.log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$build/logs/$name.log" | tail -1)
  corpus=$(find "$build/corpus/$name" -type f | wc -l)
  printf '%-10s %14s %12s %8s  %s\n' "$name" "${execs:-?}" "${rate:-?}" "$corpus" "$result"
done
if [ "$failed" -ne 0 ]; then
  for name in "${harnesses[@]}"; do
    grep -q -E 'ERROR|expectation failed|runtime error|deadly signal' "$build/logs/$name.log" && tail -40 "$build/logs/$name.log"
  done
  exit 1
fi
