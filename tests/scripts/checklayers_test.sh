#!/usr/bin/env bash
# checklayers_test.sh SOURCE: the layers check on a small tree of three layers, one include
# planted at a time in display/: each form the compiler takes of a header of a layer above
# (menu/) or beside (input/) must fail the check, naming the source and the include; the includes
# that keep to the order, and a commented one, must pass.
set -euo pipefail
source=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/vantorel-layers.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "layers test: $*" >&2
  exit 1
}

tree=$work/tree
mkdir -p "$tree/cmake" "$tree/core" "$tree/display/sub" "$tree/input" "$tree/menu"
cp "$source/cmake/checklayers.cmake" "$tree/cmake/"
printf '%s\n' core "display input" menu >"$tree/cmake/layers.txt"
for folder in core display input menu; do echo "#pragma once" >"$tree/$folder/$folder.h"; done
check() {
  cmake -DSOURCE_DIR="$tree" -P "$tree/cmake/checklayers.cmake" 2>&1
}

# An include that runs upward or sideways, in every form, from display/ and a folder below it.
refused=(
  'display/planted.cpp|#include "menu/menu.h"'
  'display/planted.cpp|#include <menu/menu.h>'
  'display/planted.cpp|#include "../menu/menu.h"'
  'display/planted.cpp|#include "./../menu/menu.h"'
  'display/planted.cpp|  #  include   <menu/menu.h>'
  'display/planted.cpp|#include "../menu/missing.h"'
  'display/planted.cpp|#include "input/input.h"'
  'display/sub/planted.h|#include "../../menu/menu.h"'
  'display/sub/planted.h|#include <input/input.h>'
)
for row in "${refused[@]}"; do
  file=${row%%|*} include=${row#*|}
  printf '%s\n' "$include" >"$tree/$file"
  if output=$(check); then fail "passed $include in $file: $output"; fi
  header=$(sed 's/^[^<"]*[<"]\([^>"]*\).*/\1/' <<<"$include")
  grep -qF "$file: #" <<<"$output" && grep -qF "$header" <<<"$output" || fail "did not name $file and $header: $output"
  rm "$tree/$file"
done

# What keeps to the order passes: the layer's own headers, those below, the system's, a comment.
allowed=(
  '#include "display/display.h"'
  '#include "display.h"'
  '#include <core/core.h>'
  '#include "../core/core.h"'
  '#include <cstdio>'
  '// #include "menu/menu.h"'
)
for include in "${allowed[@]}"; do
  printf '%s\n' "$include" >"$tree/display/planted.cpp"
  output=$(check) || fail "refused $include: $output"
done
echo "layers test: every form of an include against the order fails the check"
