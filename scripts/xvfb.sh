#!/usr/bin/env bash
# xvfb.sh LOG [SCREEN [OPTION...]]: starts a private Xvfb as the scripts do (startxvfb in common.sh) and prints
# its process id and display number on one line, for callers that are not shell scripts. The server
# keeps running after this script ends; the caller ends it by its process id.
set -euo pipefail
source "$(dirname "$0")/common.sh"
startxvfb "$@" || { echo "xvfb.sh: Xvfb did not start; its log, $1:" >&2; tail -n 15 "$1" >&2; exit 1; }
echo "$xvfbpid $xvfbnumber"
