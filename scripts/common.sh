# common.sh: shared by the project's scripts. Sourced, not run.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${VANTOREL_JOBS:-$(nproc 2>/dev/null || echo 2)}  # VANTOREL_JOBS=4 to leave cores to others

# Installs every package named in the given lists that is not installed yet.
ensurepackages() {
  local missing=() name
  for list in "$@"; do
    while read -r name; do
      case "$name" in ''|'#'*) continue ;; esac
      dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed' || missing+=("$name")
    done < "$list"
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing Debian packages: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then sudo="sudo"; else
      echo "error: these packages are missing and this user cannot install them: ${missing[*]}" >&2
      return 1
    fi
  fi
  $sudo apt-get update -qq || return 1
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}" || return 1
}

# Configures and builds the tree in the given folder with the given extra CMake options.
buildtree() {
  local folder=$1; shift
  cmake -S "$root" -B "$folder" "$@" >/dev/null || return 1
  cmake --build "$folder" -j "$jobs" || return 1
}

# startxvfb LOG [SCREEN [OPTION...]]: the one way the scripts start a private X server (the options
# are Xvfb's own, such as -extension GLX for a server without OpenGL). Xvfb picks a free display
# number itself and writes it on a pipe once it takes connections (-displayfd); -noreset, because
# SDL 1.2 opens a first connection to see whether the server is there and closes it before it opens
# its real one, and a server that resets when its last client leaves drops that one. It runs in a
# session of its own, so that Ctrl+C in the caller's terminal reaches the program and not the
# server it draws on, with its output in LOG. Returns once a client gets an answer, with xvfbpid and
# xvfbnumber set (DISPLAY=":$xvfbnumber"); after five failed tries returns 1 with both empty.
# Python and other callers use scripts/privatexvfb.py, which runs scripts/xvfb.sh.
startxvfb() {
  local log=$1 screen=${2:-1024x768x24} fifo
  shift $(($# < 2 ? $# : 2))
  for _ in 1 2 3 4 5; do
    fifo=$(mktemp -u "${TMPDIR:-/tmp}/vantorel-xvfb.XXXXXX")
    mkfifo -m 600 "$fifo" || return 1
    setsid Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset "$@" 3>"$fifo" </dev/null >"$log" 2>&1 &
    xvfbpid=$!
    xvfbnumber=""
    read -r -t 20 xvfbnumber <"$fifo" || true
    rm -f "$fifo"
    if [[ "$xvfbnumber" =~ ^[0-9]+$ ]] && xvfbanswers; then return 0; fi
    stopxvfb
    sleep 0.2
  done
  return 1
}

# xvfbanswers: the server started by startxvfb answers a client, within 10 s.
xvfbanswers() {
  for _ in $(seq 100); do
    DISPLAY=":$xvfbnumber" xdpyinfo >/dev/null 2>&1 && return 0
    kill -0 "$xvfbpid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# stopxvfb: ends the server started by startxvfb and waits until it is gone.
stopxvfb() {
  [ -n "${xvfbpid:-}" ] || return 0
  kill "$xvfbpid" 2>/dev/null || true
  wait "$xvfbpid" 2>/dev/null || true
  xvfbpid=""
  xvfbnumber=""
}
