#!/usr/bin/env bash
# CPU the game spends on opening and closing the system menu in its window
# on a private X server with a window manager: a page over the demo's
# background with the demo's message window and menu pictures, the menu
# opened and closed by right clicks 0.4 s apart, ROUNDS times after one
# round to warm up. Prints the CPU time of all the process's threads per
# open and close.
#
#   bench/desktop_menu_open.sh [BUILD_DIR] [ROUNDS]      (default: build, 8)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rounds=${2:-8}
for tool in Xvfb openbox xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "desktop_menu_open: $tool is missing" >&2; exit 1; }
done
[ -x "$build/velmora" ] && [ -x "$build/kvo" ] && [ -f "$build/demo/14.kvo" ] ||
  { echo "desktop_menu_open: build $build first" >&2; exit 1; }
build=$(cd "$build" && pwd)

. bench/x_session.sh


mkdir -p "$work/game"
cp "$build"/demo/{10,11,14}.kvo "$work/game"/
printf '#LOAD_BACK_CG 1 1\n#CG_COPY 0\nあいうえお#A\n#WAIT 1000000;\n' >"$work/game/s_00.txt"
"$build/kvo" script build "$work/game/s_00.txt" -o "$work/game/s_00.kvo"
(cd "$work/game" && LC_ALL=C.UTF-8 exec "$build/velmora" 2>/dev/null) &
game_pid=$!
sleep 2
xdotool search --name "^velmora_avg_sys$" mousemove --window %1 400 300 >/dev/null
sleep 0.3
round() {
  xdotool click 3
  sleep 0.4
  xdotool click 3
  sleep 0.4
}
round
before=$(cpu_ns "$game_pid")
for _ in $(seq "$rounds"); do round; done
after=$(cpu_ns "$game_pid")
awk -v t=$((after - before)) -v n="$rounds" \
  'BEGIN { printf "menu     %.1f ms of CPU per open and close (%d rounds)\n", t / 1e6 / n, n }'
