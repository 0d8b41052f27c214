#!/usr/bin/env bash
# The layer check passes a tree whose includes go down and fails one with an
# include from a folder above, from a peer and by a climbing path; over the
# objects, it passes calls that go down or through platform/platform.h and
# fails calls by a prototype written by hand to a folder above or a peer.
set -u
check="$(dirname "$0")/../scripts/check-layers"
tree=$(mktemp -d)
linked=$(mktemp -d)
trap 'rm -rf "$tree" "$linked"' EXIT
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

out=$(bash "$check" --objects "$tree" "$tree" 2>&1) && fail "a folder without objects passed as a build folder: $out"
grep -q "is no CMake build folder" <<<"$out" || fail "the missing build folder is not named: $out"

# Objects built where CMake puts them: build/CMakeFiles/<target>.dir/src/...
src=$linked/src build=$linked/build
object() {  # SOURCE TEXT: writes src/SOURCE and compiles it
  local out=$build/CMakeFiles/velmora_engine.dir/src/$1.o
  mkdir -p "$(dirname "$src/$1")" "$(dirname "$out")"
  printf '%s\n' "$2" >"$src/$1"
  g++ -std=c++20 -I "$src" -c "$src/$1" -o "$out" || fail "g++ cannot build $1"
}
mkdir -p "$src/platform"
printf '#pragma once\nint plat_time();\n' >"$src/platform/platform.h"
object platform/headless/clock.cpp 'int plat_time() { return 1; } int headless_only() { return 2; }'
object platform/common/frame.cpp '#include "platform/platform.h"
int frame_time() { return plat_time(); }'
object core/tick.cpp '#include "platform/platform.h"
int tick() { return plat_time(); }'
object display/window.cpp 'int place_window() { return 3; }'
object shell/startup.cpp 'int start_up() { return 0; }'
object graphics/draw.cpp 'int tick(); int draw() { return tick(); }'
out=$(bash "$check" --objects "$build" "$src") || fail "objects that call only downwards were refused: $out"
grep -q 'every object uses symbols of its own folder or below' <<<"$out" || fail "the objects were not checked: $out"

# Each caller in turn: its report, and no report once its source is gone.
while IFS='|' read -r source text report; do
  object "$source" "$text"
  out=$(bash "$check" --objects "$build" "$src") && fail "$source passed: $out"
  grep -qF "$report" <<<"$out" || fail "the report does not name the call of $source: $out"
  rm "$src/$source"
  out=$(bash "$check" --objects "$build" "$src") || fail "the object of the removed $source was checked: $out"
  rm "$build/CMakeFiles/velmora_engine.dir/src/$source.o"
done <<'CASES'
graphics/up.cpp|int start_up(); int up() { return start_up(); }|src/graphics/up.cpp.o: uses start_up() from shell/, which is not below graphics/
graphics/peer.cpp|int place_window(); int peer() { return place_window(); }|src/graphics/peer.cpp.o: uses place_window() from display/, which is not below graphics/
platform/common/hook.cpp|int headless_only(); int hook() { return headless_only(); }|src/platform/common/hook.cpp.o: uses headless_only() from platform/headless/, which is not below platform/common/
CASES
echo "ok"
