#!/usr/bin/env bash
# The layer check passes a tree whose includes go down and fails one with an
# include from a folder above, from a peer and by a climbing path.
set -u
check="$(dirname "$0")/../scripts/check-layers"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{core,graphics,display,text,shell}
printf '#pragma once\n' > "$tree/core/state.h"
printf '#pragma once\n#include "core/state.h"\n' > "$tree/graphics/surfaces.h"
printf '#pragma once\n#include "core/state.h"\n' > "$tree/display/display.h"
printf '#include "graphics/surfaces.h"\n#include <cstdio>\n#include "local.h"\n' > "$tree/text/message.cpp"
printf '#include "text/message.h"\n' > "$tree/shell/frame.cpp"
printf '#pragma once\n' > "$tree/text/message.h"

fail() { echo "FAIL: $*"; exit 1; }

out=$(bash "$check" "$tree") || fail "a tree that only includes downwards was refused: $out"
out=$(bash "$check" "$tree/") || fail "the same tree named with a trailing slash was refused: $out"

printf '#include "shell/shell.h"\n' > "$tree/graphics/scene.cpp"
printf '#pragma once\n' > "$tree/shell/shell.h"
out=$(bash "$check" "$tree") && fail "an include from above passed"
grep -q 'graphics/scene.cpp:1: includes shell/shell.h from shell/, which is not below graphics/' <<<"$out" ||
  fail "the report does not name the include: $out"
rm "$tree/graphics/scene.cpp"

printf '#include "display/display.h"\n' > "$tree/graphics/effect.cpp"
out=$(bash "$check" "$tree") && fail "an include from a peer passed"
grep -q 'graphics/effect.cpp:1: includes display/display.h' <<<"$out" || fail "the peer include is not named: $out"
rm "$tree/graphics/effect.cpp"

printf '#include "../shell/shell.h"\n' > "$tree/core/clock.cpp"
out=$(bash "$check" "$tree") && fail "a climbing include passed"
grep -q 'core/clock.cpp:1: includes ../shell/shell.h by a path that climbs' <<<"$out" || fail "the climbing include is not named: $out"
rm "$tree/core/clock.cpp"

mkdir "$tree/extra" && printf '\n' > "$tree/extra/x.cpp"
out=$(bash "$check" "$tree") && fail "a folder in no layer passed"
grep -q 'the folder extra is in no layer' <<<"$out" || fail "the unlisted folder is not named: $out"
echo "ok"
