#!/usr/bin/env bash
# runsetup_test.sh SOURCE [RUNS]: the README's first command, as a new user runs it. A clean copy of
# the tracked (and new, not ignored) files of SOURCE, no build folders, then RUNS times (default 5)
# in a row, with no DISPLAY: bash scripts/run-setup.sh in a session of its own, as a terminal starts
# it; the display number it prints; the window "Vantorel Setup" on that display; then Escape, or
# Ctrl+C sent to its process group as a terminal sends it. Each must end with status 0, a 444-byte
# build/hwconfig.cfg in the copy and its virtual display gone. The first run builds the copy; the
# later ones reuse that build.
set -euo pipefail
source=$(cd "$1" && pwd)
runs=${2:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/vantorel-runsetup-XXXXXX")
script=-1
number=""
tree="$work/tree"

fail() {
  echo "runsetup_test: $*" >&2
  for name in out err; do
    [ -s "$work/$name.txt" ] && { echo "-- the script's std$name:" >&2; tail -n 30 "$work/$name.txt" >&2; }
  done
  exit 1
}

# The script's virtual display: the process whose stderr is the copy's build/xvfb.log.
serverpids() {
  local fd
  for fd in /proc/[0-9]*/fd/2; do
    [ "$(readlink "$fd" 2>/dev/null)" = "$tree/build/xvfb.log" ] && { fd=${fd#/proc/}; echo "${fd%%/*}"; }
  done
  return 0
}

# The server of a run that failed half way.
stopserver() {
  local pid
  for pid in $(serverpids); do kill "$pid" 2>/dev/null; done
  return 0
}

cleanup() {
  [ "$script" -gt 0 ] && kill -KILL -- "-$script" 2>/dev/null
  stopserver
  [ -n "${VANTOREL_KEEP_E2E:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

for tool in python3 Xvfb xdotool; do
  command -v "$tool" >/dev/null || fail "$tool is missing"
done
mkdir "$tree"
# The files git knows (tracked, and new ones it does not ignore); outside a git checkout (an
# unpacked archive), everything but the build folders.
if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$source" && git ls-files -z --cached --others --exclude-standard) |
    (cd "$source" && tar --null --files-from=- --ignore-failed-read -cf - 2>/dev/null) | tar -xf - -C "$tree" ||
    fail "cannot copy the tracked files of $source"
else
  (cd "$source" && tar --exclude='./build*' -cf - .) | tar -xf - -C "$tree" || fail "cannot copy $source"
fi
[ -f "$tree/scripts/run-setup.sh" ] || fail "the copy holds no scripts/run-setup.sh"
[ ! -e "$tree/build" ] || fail "the copy already holds a build folder"

# waitfor SECONDS COMMAND...: true once the command succeeds, polled every tenth of a second.
waitfor() {
  local tenths=$(($1 * 10))
  shift
  for _ in $(seq "$tenths"); do
    "$@" && return 0
    [ "$script" -gt 0 ] && ! kill -0 "$script" 2>/dev/null && { "$@"; return; }
    sleep 0.1
  done
  return 1
}
printed() { number=$(sed -n 's/.*(Xvfb, DISPLAY=:\([0-9][0-9]*\)).*/\1/p' "$work/out.txt" | head -n1); [ -n "$number" ]; }
ended() { ! kill -0 "$script" 2>/dev/null; }
noserver() { [ -z "$(serverpids)" ]; }
windowshown() { DISPLAY=":$number" xdotool search --onlyvisible --name '^Vantorel Setup$' >/dev/null 2>&1; }

withsigint='import os, signal, sys; [signal.signal(n, signal.SIG_DFL) for n in (signal.SIGINT, signal.SIGQUIT, signal.SIGPIPE)]; os.execvp(sys.argv[1], sys.argv[1:])'

# runonce HOW (escape or interrupt)
runonce() {
  local how=$1 status size
  rm -f "$tree/build/hwconfig.cfg"
  number=""
  # A command started with & from a script ignores Ctrl+C, and so would everything it starts; a
  # terminal's job does not: the default comes back before the script starts.
  env -u DISPLAY -u WAYLAND_DISPLAY python3 -c "$withsigint" setsid bash "$tree/scripts/run-setup.sh" \
    </dev/null >"$work/out.txt" 2>"$work/err.txt" &
  script=$!
  waitfor 900 printed || fail "$how: run-setup.sh printed no display number"
  waitfor 30 windowshown || fail "$how: no window \"Vantorel Setup\" on :$number"
  if [ "$how" = escape ]; then
    # Held until the program ends: a key that goes down and up between two frames is never seen.
    # The key makes the program quit and run-setup.sh stop its server, so xdotool, still connected,
    # may lose its display and fail after the key has done its work: what counts is how the
    # program ends, judged below, and what xdotool said only explains a program that did not.
    DISPLAY=":$number" timeout 30 xdotool search --onlyvisible --name '^Vantorel Setup$' \
      windowfocus --sync keydown Escape >"$work/xdotool.txt" 2>&1 || true
    waitfor 30 ended ||
      fail "$how: the program did not end on Escape; xdotool said: $(tr '\n' ' ' <"$work/xdotool.txt")"
  else
    kill -INT -- "-$script"
    waitfor 30 ended || fail "$how: the program did not end on Ctrl+C"
  fi
  status=0
  wait "$script" || status=$?
  script=-1
  [ "$status" -eq 0 ] || fail "$how: run-setup.sh ended with status $status"
  [ -f "$tree/build/hwconfig.cfg" ] || fail "$how: no build/hwconfig.cfg in the copy"
  size=$(stat -c %s "$tree/build/hwconfig.cfg")
  [ "$size" -eq 444 ] || fail "$how: build/hwconfig.cfg is $size bytes, not 444"
  waitfor 5 noserver || fail "$how: the virtual display :$number was left running"
  return 0
}

for run in $(seq "$runs"); do
  runonce escape
  echo "run $run: Escape ended it with status 0 and a 444-byte hwconfig.cfg (display :$number)"
  runonce interrupt
  echo "run $run: Ctrl+C ended it with status 0 and a 444-byte hwconfig.cfg (display :$number)"
done
echo "runsetup_test: $runs of $runs runs passed, each both ways"
