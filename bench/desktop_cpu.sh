#!/usr/bin/env bash
# CPU use of the game while it waits, in its window on a private X server:
# prints the process's CPU time per wall-clock second over ten seconds, for
# a long WAIT and for a message page over a background, with the message
# window and its buttons, that waits for a click.
#
#   bench/desktop_cpu.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=10
for tool in Xvfb convert; do command -v "$tool" >/dev/null || { echo "desktop_cpu: $tool is missing" >&2; exit 1; }; done
[ -x "$build/velmora" ] && [ -x "$build/kvo" ] || { echo "desktop_cpu: build $build first" >&2; exit 1; }
build=$(cd "$build" && pwd)

work=$(mktemp -d)
server=
game=
finish() {
  [ -n "$game" ] && kill "$game" 2>/dev/null && sleep 0.2 && kill -9 "$game" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

# The server picks a free display number and reports it on fd 3.
exec 3>"$work/display"
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 2>/dev/null &
server=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
display=:$(head -n1 "$work/display")

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# A background and the message window's pictures (frame, mask, button strips).
pictures=$work/pictures
mkdir -p "$pictures"
convert -size 800x600 gradient:'#ff8000-#0040c0' "$pictures/back.png"
convert -size 800x600 xc:'#203050' "$pictures/frame.png"
convert -size 800x600 xc:'#808080' "$pictures/mask.png"
"$build/kvo" archive pack -o "$pictures/11.kvo" 1="$pictures/back.png"
"$build/kvo" archive pack -o "$pictures/10.kvo" 0="$pictures/mask.png" 2="$pictures/frame.png" \
  3="$pictures/frame.png" 4="$pictures/frame.png" 5="$pictures/frame.png" 6="$pictures/frame.png"

measure() {  # name, script source
  mkdir -p "$work/$1"
  cp "$pictures"/*.kvo "$work/$1"/
  printf '%s' "$2" > "$work/$1/s_00.txt"
  "$build/kvo" script build "$work/$1/s_00.txt" -o "$work/$1/s_00.kvo"
  (cd "$work/$1" && DISPLAY=$display LC_ALL=C.UTF-8 exec "$build/velmora") &
  game=$!
  sleep 2  # start-up and the page's reveal
  local before after start end
  before=$(cpu_ticks "$game")
  start=$(date +%s.%N)
  sleep "$seconds"
  after=$(cpu_ticks "$game")
  end=$(date +%s.%N)
  kill -9 "$game"
  wait "$game" 2>/dev/null || true
  game=
  awk -v name="$1" -v t=$((after - before)) -v hz="$ticks" -v a="$start" -v b="$end" \
    'BEGIN { printf "%-6s %5.2f %% of one core (%.2f s of CPU in %.2f s)\n", name, 100 * t / hz / (b - a), t / hz, b - a }'
}

measure wait $'#WAIT 1000000;\n'
measure page $'#LOAD_BACK_CG 1 1\n#CG_COPY 0\nあいうえお#A\n#WAIT 1000000;\n'
