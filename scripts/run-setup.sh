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

# No display: a private Xvfb (startxvfb in common.sh: a display number of its own, -noreset, in a
# session of its own so that Ctrl+C reaches the program and not the server it draws on).
log="$root/build/xvfb.log"
retry="Try again; if it fails again, start Xvfb yourself (Xvfb :99 -noreset &) and run DISPLAY=:99 bash scripts/run-setup.sh."
report() {  # report WHAT ADVICE: the reason, the end of the server's log and what to try
  echo "run-setup.sh: $1" >&2
  if [ -s "$log" ]; then
    echo "The last lines of the virtual display's log ($log):" >&2
    tail -n 15 "$log" | sed 's/^/  /' >&2
  else
    echo "The virtual display's log ($log) is empty." >&2
  fi
  echo "$2" >&2
}
failed() {
  report "$@"
  exit 1
}
trap stopxvfb EXIT
startxvfb "$log" || failed "the virtual display (Xvfb) did not start or does not answer" "$retry"
export DISPLAY=":$xvfbnumber"
answers() { xdpyinfo >/dev/null 2>&1; }

echo "No DISPLAY: Vantorel Setup runs under a virtual display (Xvfb, DISPLAY=$DISPLAY)."
echo "Drive it from another terminal, for example: DISPLAY=$DISPLAY xdotool keydown t sleep 0.1 keyup t"
echo "(a key counts when it is down while a frame is drawn); DISPLAY=$DISPLAY xdotool keydown Escape leaves it,"
echo "or press Ctrl+C here, which leaves it as closing its window does. Its settings go to $root/build/hwconfig.cfg."
status=0
"$program" || status=$?
if [ "$status" -ne 0 ]; then
  if answers; then
    report "vantorel-setup ended with status $status on the virtual display (DISPLAY=$DISPLAY)" \
      "Its own message above says why; if that is about the display: $retry"
  else
    report "vantorel-setup ended with status $status and the virtual display (DISPLAY=$DISPLAY) no longer answers" "$retry"
  fi
fi
exit "$status"
