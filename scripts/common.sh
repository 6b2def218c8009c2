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
