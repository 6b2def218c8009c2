#!/usr/bin/env bash
# testsummary_test.sh SOURCE: the summary of scripts/test.sh on the results of a real CTest run. A
# small CTest project holds a test that passes, one that fails, one that exits with the skip code
# after saying why, and one that skips the way Google Test does; the summary must count each
# kind, and name both skipped tests with their own reasons: a skip is never a pass.
set -euo pipefail
source=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/vantorel-summary.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "summary test: $*" >&2
  exit 1
}

mkdir "$work/project"
cat >"$work/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(summary NONE)
enable_testing()
add_test(NAME passes COMMAND sh -c "echo fine")
add_test(NAME fails COMMAND sh -c "echo broken; exit 1")
add_test(NAME skipsbycode COMMAND sh -c "echo 'skipped: rpm --root needs root'; exit 77")
set_tests_properties(skipsbycode PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME Suite.SkipsLikeGoogleTest COMMAND sh -c "printf '%s\n' '[ RUN      ] Suite.SkipsLikeGoogleTest' 'tests/x_test.cpp:12: Skipped' 'the file system takes no access lists' '[  SKIPPED ] Suite.SkipsLikeGoogleTest (0 ms)'")
set_tests_properties(Suite.SkipsLikeGoogleTest PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
CMAKE
cmake -S "$work/project" -B "$work/build" >/dev/null || fail "cannot configure the small project"
mkdir "$work/results"
(cd "$work/build" && ctest --output-junit "$work/results/unit.xml" >/dev/null 2>&1) || true
[ -s "$work/results/unit.xml" ] || fail "ctest wrote no results"

summary=$(python3 "$source/scripts/testsummary.py" "$work/results")
echo "$summary"
grep -qxF "  unit: 1 passed, 1 failed, 2 skipped" <<<"$summary" || fail "the counts are wrong"
grep -qxF "  unit: skipsbycode: rpm --root needs root" <<<"$summary" || fail "the skip by exit code is not named with its reason"
grep -qxF "  unit: Suite.SkipsLikeGoogleTest: the file system takes no access lists" <<<"$summary" ||
  fail "the skip in Google Test's way is not named with its reason"
grep -qF "skipped (2), not counted as passed:" <<<"$summary" || fail "the skips are not listed apart"

# No results at all says nothing is skipped only when there was something to read.
empty=$(python3 "$source/scripts/testsummary.py" "$work/nothing")
[ -z "$empty" ] || fail "a missing results folder gives: $empty"
echo "summary test: counts and skip reasons as ctest gave them"
