#!/usr/bin/env bash
# Builds everything and runs every test; or only the stages named.
#   bash scripts/test.sh               every stage, in the order they are added below
#   bash scripts/test.sh --quick       the build and every unit test: the loop to run while working
#   bash scripts/test.sh e2e compat    the stages named, in the order named
#   bash scripts/test.sh --list        the stages and what each runs
# Ends with a summary: each stage's time and outcome, and every skipped test with its reason.
set -euo pipefail
source "$(dirname "$0")/common.sh"

#--------------------------------------------------------------------------- the stages
stagenames=()
declare -A stagewords stagecommand
addstage() {  # addstage NAME "what it runs" COMMAND...: one stage of the full command
  local name=$1 words=$2
  shift 2
  stagenames+=("$name")
  stagewords[$name]=$words
  stagecommand[$name]=$(printf '%q ' "$@")
}

# One results file per test run, read by the summary; scripts that run tests of their own keep theirs here too.
results="$root/build-test/test-results"
export VANTOREL_TEST_RESULTS=$results
runctest() {  # runctest TREE RUN CTEST-ARGUMENTS...: CTest in a build tree, its results kept as RUN
  local tree=$1 run=$2
  shift 2
  mkdir -p "$results"
  (cd "$tree" && ctest --output-on-failure -j "$jobs" --timeout 600 --output-junit "$results/$run.xml" "$@")
}

testtree() { buildtree "$root/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo; }
unitlabels='e2e|install|package'  # what is not a unit test

stageunit() {
  testtree && runctest "$root/build-test" unit -LE "$unitlabels"
}
stagee2e() {
  testtree && VANTOREL_E2E_SDL=classic runctest "$root/build-test" e2e -L e2e
}
stagepackages() {
  testtree && runctest "$root/build-test" packages -L 'install|package'
}
stagecompat() {
  local compat
  compat=$(dpkg -L libsdl1.2-compat | sed -n 's|/libSDL-1\.2\.so\.0$||p' | head -n1)
  [ -n "$compat" ] || { echo "error: libsdl1.2-compat installs no libSDL-1.2.so.0" >&2; return 1; }
  # The harness checks in each program's memory map that it really runs on the library asked for.
  testtree && LD_LIBRARY_PATH="$compat${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" VANTOREL_E2E_SDL=sdl12-compat \
    runctest "$root/build-test" compat -L e2e
}
stagesanitize() {
  buildtree "$root/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOREL_SANITIZE=ON || return 1
  local sanitizers="abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$root/cmake/sanitize/lsan.supp:print_suppressions=0"
  ASAN_OPTIONS="$sanitizers:detect_leaks=1" runctest "$root/build-sanitize" sanitize -LE e2e || return 1
  # The real programs unload the system's OpenGL driver when their window closes, and what it still
  # held is then reported from a place no suppression can name (the test programs keep the driver
  # loaded for that reason; the setup program is not changed for its tests). So here every memory
  # error and every undefined behaviour still stops a program, but leaks are left to the tests above.
  ASAN_OPTIONS="$sanitizers:detect_leaks=0" runctest "$root/build-sanitize" sanitize-e2e -L e2e
}

addstage unit "the build and every unit test (what --quick runs)" stageunit
addstage e2e "the end-to-end tests on classic SDL 1.2" stagee2e
addstage packages "the installed tree built against and run; the Debian and RPM packages in private roots" stagepackages
addstage compat "the end-to-end tests again on sdl12-compat (SDL 1.2 over SDL 2, beside classic SDL 1.2)" stagecompat
addstage sanitize "every test again under AddressSanitizer and UndefinedBehaviorSanitizer, no recovery" stagesanitize
addstage fuzz "every fuzzing harness for a minute (bash scripts/fuzz.sh 600 for a longer run)" bash "$root/scripts/fuzz.sh" 60
addstage bigendian "the file code and its tests on s390x under qemu-user" bash "$root/scripts/bigendian.sh"
addstage bench "the benchmarks, short: keeps the suite building and running; no timing is asserted" bash "$root/scripts/bench.sh" --short
addstage windows "the cross-built Windows programs, their packages and their tests under wine" bash "$root/scripts/windows.sh" --test
addstage web "the browser pages built with Emscripten, tested in headless Chromium against the native build" bash "$root/scripts/web.sh" --test

#--------------------------------------------------------------------------- the stages asked for
usage() {
  echo "usage: bash scripts/test.sh [--quick | --list | STAGE...]"
  echo "stages: ${stagenames[*]}"
}
chosen=()
for word in "$@"; do
  case "$word" in
  --quick) chosen+=(unit) ;;
  --list)
    for name in "${stagenames[@]}"; do printf '%-10s %s\n' "$name" "${stagewords[$name]}"; done
    exit 0
    ;;
  -h | --help) usage; exit 0 ;;
  *)
    if [ -z "${stagewords[$word]+set}" ]; then
      echo "test.sh: there is no stage \"$word\"" >&2
      usage >&2
      exit 2
    fi
    chosen+=("$word")
    ;;
  esac
done
[ ${#chosen[@]} -gt 0 ] || chosen=("${stagenames[@]}")

packagelists=("$root/scripts/packages-run.txt" "$root/scripts/packages-test.txt")
for name in "${chosen[@]}"; do  # a stage's own list, when it has one: scripts/packages-NAME.txt
  [ -f "$root/scripts/packages-$name.txt" ] && packagelists+=("$root/scripts/packages-$name.txt")
done
ensurepackages "${packagelists[@]}"
rm -rf "$results"

#--------------------------------------------------------------------------- run and sum up
outcomes=()
failed=0
for name in "${chosen[@]}"; do
  echo "== $name: ${stagewords[$name]}"
  start=$SECONDS
  status=0
  (set -euo pipefail; eval "${stagecommand[$name]}") || status=$?
  took=$((SECONDS - start))
  if [ "$status" -eq 0 ]; then
    outcomes+=("$(printf '%-10s passed  %4d s' "$name" "$took")")
  else
    outcomes+=("$(printf '%-10s FAILED  %4d s  (status %d)' "$name" "$took" "$status")")
    failed=1
  fi
done

echo
echo "== summary"
printf '  %s\n' "${outcomes[@]}"
python3 "$root/scripts/testsummary.py" "$results"
if [ "$failed" -ne 0 ]; then
  echo "test.sh: some stages failed (above)" >&2
  exit 1
fi
