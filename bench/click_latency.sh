#!/usr/bin/env bash
# A left click on a waiting page to the first changed pixel of the game's
# window, with the machine busy: LOAD loops that only spin (default one a
# core, `nproc`) run beside the game in its window on a private X server with
# a window manager. Goal: max <= 100 ms over the clicks.
#
#   bench/click_latency.sh [BUILD_DIR] [CLICKS] [OUT] [LOAD]
#       (default: build, 200, BUILD_DIR/click-latency.txt, nproc)
#
#   bench/click_latency.sh                      # the goal's measurement on build/, under a minute
#   bench/click_latency.sh build 200 out.txt 0  # the same on an otherwise idle machine
#
# The game is CLICKS + 3 pages of one character each, two characters in
# turn, at the game's usual text speed, each waiting for a click.
# build/click_watch (bench/watch/click_watch.cpp; see its head) starts it
# with `--text-log -`, whose line for a page comes just as the page starts to
# wait; it sees the window show the page at rest, clicks (press and release
# through the X test extension) a random 0 to 300 ms after the line, so that
# the clicks meet every point of the game's wait, and reads the whole window
# from the screen about every 0.2 ms until a pixel differs. Prints p50 / p99
# / max of the latency with PASS or MISS, the samples' resolution, and
# writes every click to OUT: its number, the pause before it, the latency,
# the resolution and the server's confirmation of the click, in ms.
#
# Needs `scripts/install-deps --bench` (the X test extension) and a build
# made after it (build/click_watch).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
clicks=${2:-200}
out=${3:-$build/click-latency.txt}
load=${4:-$(nproc)}
for tool in Xvfb openbox xprop; do
  command -v "$tool" >/dev/null || { echo "click_latency: $tool is missing" >&2; exit 1; }
done
[ -x "$build/velmora" ] && [ -x "$build/kvo" ] || { echo "click_latency: build $build first" >&2; exit 1; }
[ -x "$build/click_watch" ] ||
  { echo "click_latency: skipped, $build/click_watch is missing (scripts/install-deps --bench, then build again)"; exit 0; }
build=$(cd "$build" && pwd)
# The commit the build was made from.
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
source_commit=$(git -C "${source_dir:-.}" describe --always --dirty 2>/dev/null || echo "unknown commit")
touch "$out"
out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")

. bench/x_session.sh

# The loops end with the session, also on an interrupt.
loops=()
finish() {
  [ ${#loops[@]} -gt 0 ] && kill "${loops[@]}" 2>/dev/null
  finish_x_session
}
trap finish EXIT
trap 'exit 130' INT TERM

# The game: `kvo new`'s system pictures and background, and the pages.
"$build/kvo" new "$work/source" >/dev/null
{
  printf '#LOAD_BACK_CG 1 1\n#CG_COPY 0\n'
  for page in $(seq 0 $((clicks + 2))); do
    if [ $((page % 2)) = 0 ]; then printf 'あ#A\n'; else printf '田#A\n'; fi
  done
  printf '#WAIT 1000000;\n'
} >"$work/source/scripts/s_00.txt"
"$build/kvo" build "$work/source" -o "$work/game" >/dev/null

# Each loop also looks every 100000 turns (about a tenth of a second)
# whether this script is still there, and ends when it is not.
for _ in $(seq "$load"); do
  bash -c 'while kill -0 '$$' 2>/dev/null; do for ((i = 0; i < 100000; i++)); do :; done; done' &
  loops+=($!)
done
load_before=$(cut -d" " -f1-3 /proc/loadavg)
if ! (cd "$work/game" && exec "$build/click_watch" --name velmora_avg_sys --clicks "$clicks" -- \
  env LC_ALL=C.UTF-8 SDL_AUDIODRIVER=dummy "$build/velmora" --text-log -) >"$work/clicks" 2>"$work/err" </dev/null; then
  echo "click_latency: $(cat "$work/err")" >&2
  exit 1
fi
load_after=$(cut -d" " -f1-3 /proc/loadavg)
{
  echo "# $source_commit, $build, $load busy loops on $(nproc) cores," \
    "load average before and after: $load_before / $load_after"
  cat "$work/clicks"
} >"$out"

awk -v load="$load" -v cores="$(nproc)" -v commit="$source_commit" '
  /^#/ { next }
  { n++; latency[n] = $3; if ($4 > worst) worst = $4; resolution += $4; if ($5 > sync) sync = $5 }
  function sort(a, n,   i, j, t) {
    for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j > 0 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
  }
  # The value at or below which a share q of the samples lie (nearest rank).
  function rank(q,   k) { k = int(q * n); if (k < q * n) k++; return latency[k > 0 ? k : 1] }
  END {
    sort(latency, n)
    printf "click -> first changed pixel, %d clicks, %d busy loops on %d cores, build of %s\n", n, load, cores, commit
    printf "p50 %.1f ms, p99 %.1f ms, max %.1f ms: goal max <= 100 ms %s\n", rank(0.5), rank(0.99), latency[n],
      latency[n] <= 100 ? "PASS" : "MISS"
    printf "resolution of a sample: mean %.2f ms, worst %.2f ms; the server confirmed a click within %.2f ms\n",
      resolution / n, worst, sync
  }' "$out"
echo "load average before and after: $load_before / $load_after; $(sed -n 's/^# watcher/watcher/p' "$out")"
echo "every click: $out"
