#!/usr/bin/env bash
# CPU use of the game in its window on a private X server with a window
# manager: the process's CPU time per wall-clock second, for screens that
# wait (a long WAIT, a page, four choices, the system menu, the save screen, a page while
# music plays) and for a page revealing at text speed 20, each beside a bare
# loop of 1 ms sleeps measured in the same run. Goals: waiting, at most 0.2 %
# of one core; revealing, at most 3 %.
#
#   bench/desktop_cpu.sh [BUILD_DIR] [SECONDS]      (default: build, 10)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-10}
for tool in Xvfb openbox convert xdotool xprop perl; do
  command -v "$tool" >/dev/null || { echo "desktop_cpu: $tool is missing" >&2; exit 1; }
done
[ -x "$build/velmora" ] && [ -x "$build/kvo" ] && [ -f "$build/demo/00.kvo" ] ||
  { echo "desktop_cpu: build $build first" >&2; exit 1; }
build=$(cd "$build" && pwd)

. bench/x_session.sh


# A background, the message window's pictures (frame, mask, button strips),
# the system menu's (mask, plain, each button lit), and the demo's music.
pictures=$work/pictures
mkdir -p "$pictures"
convert -size 800x600 gradient:'#ff8000-#0040c0' "$pictures/back.png"
convert -size 800x600 xc:'#203050' "$pictures/frame.png"
convert -size 800x600 xc:'#808080' "$pictures/mask.png"
"$build/kvo" archive pack -o "$pictures/11.kvo" 1="$pictures/back.png"
"$build/kvo" archive pack -o "$pictures/10.kvo" 0="$pictures/mask.png" 2="$pictures/frame.png" \
  3="$pictures/frame.png" 4="$pictures/frame.png" 5="$pictures/frame.png" 6="$pictures/frame.png"
menu=()
for key in 1 2 3 4 5 6 7 8; do menu+=("$key=$pictures/frame.png"); done
"$build/kvo" archive pack -o "$pictures/14.kvo" "${menu[@]}"

# The name, % of one core, and the CPU time over the wall-clock time.
report() {  # name, cpu ns, start, end
  awk -v name="$1" -v t="$2" -v a="$3" -v b="$4" \
    'BEGIN { printf "%-8s %6.3f %% of one core (%.4f s of CPU in %.2f s)\n", name, 100 * t / 1e9 / (b - a), t / 1e9, b - a }'
}

# Measures the game over `span` seconds, `settle` seconds after its start.
# Arguments: name, script source, settle, span, extra archive, an action
# once the game has settled (a shell command).
measure() {
  local name=$1 source=$2 settle=$3 span=$4 music=${5:-} action=${6:-}
  mkdir -p "$work/$name"
  cp "$pictures"/*.kvo "$work/$name"/
  [ -n "$music" ] && cp "$build/demo/00.kvo" "$work/$name"/
  printf '%s' "$source" > "$work/$name/s_00.txt"
  "$build/kvo" script build "$work/$name/s_00.txt" -o "$work/$name/s_00.kvo"
  (cd "$work/$name" && LC_ALL=C.UTF-8 exec "$build/velmora" 2>/dev/null) &
  game_pid=$!
  sleep "$settle"
  if [ -n "$action" ]; then
    eval "$action"
    sleep 0.5
  fi
  local before after start end
  before=$(cpu_ns "$game_pid")
  start=$(date +%s.%N)
  sleep "$span"
  after=$(cpu_ns "$game_pid")
  end=$(date +%s.%N)
  kill -9 "$game_pid"
  wait "$game_pid" 2>/dev/null || true
  game_pid=
  report "$name" $((after - before)) "$start" "$end"
}

# A loop that does nothing but sleep 1 ms at a time: what the game's loop
# cost at the least when it took every turn.
sleep_loop() {
  perl -e 'select(undef, undef, undef, 0.001) while 1' &
  local loop=$! before after start end
  sleep 0.5
  before=$(cpu_ns "$loop")
  start=$(date +%s.%N)
  sleep "$seconds"
  after=$(cpu_ns "$loop")
  end=$(date +%s.%N)
  kill "$loop"
  wait "$loop" 2>/dev/null || true
  report "1ms-loop" $((after - before)) "$start" "$end"
}

page=$'#LOAD_BACK_CG 1 1\n#CG_COPY 0\nあいうえお#A\n#WAIT 1000000;\n'
choices=$'#LOAD_BACK_CG 1 1\n#CG_COPY 0\nどれにする？#A\n{\n#SELECT 4\n一\n二\n三\n四\n/\n/\n/\n/\n}\n#WAIT 1000000;\n'
# Lines that begin with a full-width character: after $R an ASCII letter
# would run on as the name of the inline command.
line=$(printf 'あいうえおかきくけこ%.0s' 1 2 3)
reveal="${line}\$R${line}\$R${line}\$R${line}#A"$'\n#WAIT 1000000;\n'
# The system menu: a right click over the window.
open_menu='xdotool search --name "^velmora_avg_sys$" mousemove --window %1 400 300 click 3 >/dev/null'
# The save screen from the menu, the pointer on slot 5.
open_slots="$open_menu"'; sleep 0.3; xdotool search --name "^velmora_avg_sys$" mousemove --window %1 560 205 click 1 mousemove --window %1 238 336 >/dev/null'

sleep_loop
measure wait $'#WAIT 1000000;\n' 2 "$seconds"
measure page "$page" 2 "$seconds"
measure choices "$choices" 2 "$seconds" "" \
  'xdotool search --name "^velmora_avg_sys$" mousemove --window %1 100 400 click 1 mousemove --window %1 100 470 >/dev/null'
measure menu "$page" 2 "$seconds" "" "$open_menu"
measure slots "$page" 2 "$seconds" "" "$open_slots"
measure music $'#BGM_PLAY 1\n'"$page" 2 "$seconds" music
# 120 characters at 20 ms each: the page reveals for 2.4 s.
measure reveal "$reveal" 0.4 2
sleep_loop
