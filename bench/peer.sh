#!/usr/bin/env bash
# The game beside a peer engine, onscripter (Debian's `onscripter`, an engine
# for another script format), in real windows on one private X server with a
# window manager: two small games that show the same background, the same
# Japanese pages (CP932 text, 28-pixel IPA Gothic, 20 ms a character) and
# play the same looping MP3, run in turn (game, peer, game, ...) RUNS times
# each. bench/watch/peer_watch (build/peer_watch) starts each, reads the
# window's pixels and clicks; see its head for what it measures. Each run
# also starts both engines twice more, left alone for 3.5 s at the blank
# page: once with the same piece, once with a 3-minute stereo piece (sox and
# lame), and reads their resident size (VmRSS) and CPU from exec then.
# Prints min / median / p95 / max of each figure, the ratio of the game's
# median to the peer's from the same run, the game's goals beside its
# median with PASS or MISS, and writes every run's figures to OUT.
#
#   bench/peer.sh [--load] [BUILD_DIR] [RUNS] [OUT]   (default: build, 7, BUILD_DIR/peer-runs.txt)
#
# --load keeps every core busy (one busy loop a core) while it measures.
#
# Needs `scripts/install-deps --bench` (onscripter and the X test extension)
# and a build made after it (build/peer_watch).
set -euo pipefail
cd "$(dirname "$0")/.."
load=
if [ "${1:-}" = --load ]; then
  load=1
  shift
fi
build=${1:-build}
runs=${2:-7}
out=${3:-$build/peer-runs.txt}
# Without what only this benchmark needs it says so and stands aside, so that
# scripts/run-bench goes on with the others.
onscripter=$(command -v onscripter || echo /usr/games/onscripter)
[ -x "$onscripter" ] || { echo "peer: skipped, onscripter is missing (scripts/install-deps --bench)"; exit 0; }
for tool in Xvfb openbox xprop iconv fc-match sox lame; do
  command -v "$tool" >/dev/null || { echo "peer: $tool is missing" >&2; exit 1; }
done
[ -x "$build/velmora" ] && [ -x "$build/kvo" ] && [ -f "$build/demo/00.kvo" ] ||
  { echo "peer: build $build first" >&2; exit 1; }
[ -x "$build/peer_watch" ] ||
  { echo "peer: skipped, $build/peer_watch is missing (scripts/install-deps --bench, then build again)"; exit 0; }
build=$(cd "$build" && pwd)
touch "$out"
out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")

. bench/x_session.sh

# The pages: a blank one that waits while the music plays, a long one (four
# lines of 22 characters, 1.76 s at 20 ms a character) and five short ones,
# each beginning with a character of its own.
blank='　　　　'
long=(
  '夜の町に静かな雨が降り始めて、窓の外の灯りが'
  '少しずつにじんで見えた。遠くの踏切の音が、湿'
  'った空気の中をゆっくりと渡ってくる。机の上の'
  '手紙は、まだ封を切らないまま置いてあった。　'
)
short=(
  '春の風が吹いている。|花の香りがした。'
  '夏の空は高かった。|蝉が鳴いている。'
  '秋の夕暮れが来た。|影が長く伸びる。'
  '冬の朝は静かだ。|息が白く見えた。'
  '朝になった。|鳥の声が聞こえる。'
)

# The game: `kvo new`'s system pictures and background, the demo's first
# piece of music, and a script of the pages.
"$build/kvo" new "$work/source" >/dev/null
"$build/kvo" archive extract "$build/demo/00.kvo" "$work/music" >/dev/null
cp "$work/music/1.mp3" "$work/source/music/1.mp3"
{
  printf '#BGM_PLAY 1\n#LOAD_BACK_CG 1 1\n#CG_COPY 0\n%s#A\n' "$blank"
  printf '%s$R%s$R%s$R%s#A\n' "${long[@]}"
  for page in "${short[@]}"; do printf '%s#A\n' "${page/|/\$R}"; done
  printf '#WAIT 1000000;\n'
} >"$work/source/scripts/s_00.txt"
"$build/kvo" build "$work/source" -o "$work/velmora" >/dev/null

# The peer: the same picture and music, its own commands for the window
# (text at (32, 460), 22 by 4 characters of 28 pixels, 4 pixels between
# lines, 20 ms a character, with a shadow), the right-click menu and the
# looping MP3; its script is Shift-JIS.
mkdir -p "$work/peer"
cp "$work/source/pictures/11/1.png" "$work/peer/back.png"
cp "$work/music/1.mp3" "$work/peer/music.mp3"
{
  printf ';mode800\n*define\ncaption "peer"\n'
  printf 'rmenu "セーブ",save,"ロード",load,"リセット",reset,"終了",end\n'
  printf 'game\n*start\n'
  printf 'setwindow 32,460,22,4,28,28,0,4,20,0,1,#406080,0,440,799,599\n'
  printf 'mp3loop "music.mp3"\nbg "back.png",1\n%s\\\n' "$blank"
  printf '%s\n%s\n%s\n%s\\\n' "${long[@]}"
  for page in "${short[@]}"; do printf '%s\\\n' "${page/|/$'\n'}"; done
  printf '*idle\ndelay 1000\ngoto *idle\n'
} | iconv -f UTF-8 -t CP932 >"$work/peer/0.txt"
font=$(fc-match -f '%{file}' 'IPAGothic:lang=ja')

# Both again with a 3-minute stereo piece at 128 kbps in place of the demo's.
sox -q -n -r 44100 -c 2 -b 16 "$work/long.wav" synth 180 sine 440 vol 0.3
lame --quiet -b 128 "$work/long.wav" "$work/long.mp3"
rm "$work/long.wav"
cp -r "$work/source" "$work/source-long"
cp "$work/long.mp3" "$work/source-long/music/1.mp3"
"$build/kvo" build "$work/source-long" -o "$work/velmora-long" >/dev/null
cp -r "$work/peer" "$work/peer-long"
cp "$work/long.mp3" "$work/peer-long/music.mp3"

# Starts "$@", leaves it alone for 3.5 s (the blank page waits, the music
# plays) and prints NAME_rss_kb and NAME_cpu_ms: its resident size and the
# CPU of all its threads from exec, those that have ended too (utime and
# stime of /proc/PID/stat, in clock ticks).
idle_run() {
  local name=$1
  shift
  "$@" >/dev/null 2>&1 </dev/null &
  local pid=$!
  sleep 3.5
  awk -v n="$name" '/^VmRSS:/ { print n "_rss_kb", $2 }' /proc/"$pid"/status
  awk -v n="$name" -v hz="$(getconf CLK_TCK)" '{ sub(/.*\) /, ""); print n "_cpu_ms", ($12 + $13) * 1000 / hz }' \
    /proc/"$pid"/stat
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

# One busy loop a core, ended at the exit with the X session.
busy=()
stop_load() {
  [ ${#busy[@]} -eq 0 ] || kill "${busy[@]}" 2>/dev/null || true
  finish_x_session
}
if [ -n "$load" ]; then
  trap stop_load EXIT
  for _ in $(seq "$(nproc)"); do
    (while :; do :; done) &
    busy+=($!)
  done
fi

# Both play through SDL's dummy sound driver (the machine may have no sound
# device): the music is decoded and mixed in real time either way.
export SDL_AUDIODRIVER=dummy
# Where the text of a page lies in both windows (the game's button column
# to the right of it left out).
band=24,450,700,596
load_before=$(cut -d" " -f1-3 /proc/loadavg)
: >"$out"
for run in $(seq "$runs"); do
  for engine in velmora peer; do
    if [ "$engine" = velmora ]; then
      cmd=(env LC_ALL=C.UTF-8 "$build/velmora" "$work/velmora")
      long_cmd=(env LC_ALL=C.UTF-8 "$build/velmora" "$work/velmora-long")
      name=velmora_avg_sys
    else
      cmd=("$onscripter" --window -r "$work/peer" -f "$font")
      long_cmd=("$onscripter" --window -r "$work/peer-long" -f "$font")
      name=peer
    fi
    if ! "$build/peer_watch" --name "$name" --band "$band" --pages ${#short[@]} -- "${cmd[@]}" \
      >"$work/run" 2>"$work/run.err" </dev/null; then
      echo "peer: $engine run $run failed: $(cat "$work/run.err")" >&2
      exit 1
    fi
    idle_run wait "${cmd[@]}" >>"$work/run"
    idle_run long "${long_cmd[@]}" >>"$work/run"
    awk -v e="$engine" -v r="$run" '$1 != "pid" { print e, r, $1, $2 }' "$work/run" >>"$out"
  done
done

echo "load average before and after: $load_before / $(cut -d' ' -f1-3 /proc/loadavg)${load:+ (with $(nproc) busy loops)}"
awk -v runs="$runs" -v load="$load" '
  function sort(a, n,   i, j, t) {
    for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j > 0 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
  }
  { n = ++count[$1, $3]; value[$1, $3, n] = $4 }
  # min / median / p95 / max of figure f of engine e, into fig[]
  function stats(e, f,   n, i, k, a) {
    n = count[e, f]
    for (i = 1; i <= n; i++) a[i] = value[e, f, i]
    sort(a, n)
    fig["min"] = a[1]; fig["med"] = (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    fig["max"] = a[n]; k = int(0.95 * n); if (k < 0.95 * n) k++; fig["p95"] = a[k]
    fig["n"] = n
  }
  # A row: the figure f of both engines with `digits` decimals, the ratio of
  # the medians, and the goal on the median of the game: at most `limit`,
  # or a share of the median of the peer.
  function row(label, f, unit, digits, goal, limit,   vm, pm, s, v, p, form, ratio) {
    form = "%." digits "f / %." digits "f / %." digits "f / %." digits "f"
    stats("velmora", f); vm = fig["med"]; v = sprintf(form, fig["min"], fig["med"], fig["p95"], fig["max"])
    stats("peer", f); pm = fig["med"]; p = sprintf(form, fig["min"], fig["med"], fig["p95"], fig["max"])
    ratio = pm > 0 ? sprintf("%.2f", vm / pm) : "-"
    s = ""
    if (goal != "") {
      if (limit ~ /^peer/) {
        limit = (limit == "peer" ? 1 : substr(limit, 6)) * pm
        goal = goal sprintf(" = %." digits "f", limit)
      }
      s = goal (vm <= limit ? " PASS" : " MISS")
    }
    printf "| %s (%s) | %s | %s | %s | %s |\n", label, unit, v, p, ratio, s
  }
  END {
    printf "velmora beside onscripter, %d runs each, interleaved%s; min / median / p95 / max; ratio of the medians (velmora / onscripter); goals on velmora'"'"'s median\n\n", runs, load ? ", every core busy" : ""
    print "| figure | velmora | onscripter | ratio | goal |"
    print "|---|---|---|---|---|"
    row("right click -> menu visible, first open", "menu_ms", "ms", 1, "<= 0.8 x peer", "peer*0.8")
    row("CPU from the click to the menu, first open", "menu_cpu_ms", "ms", 1, "<= 0.8 x peer", "peer*0.8")
    row("right click -> menu visible, second open", "menu_again_ms", "ms", 1, "<= 3", 3)
    row("CPU from the click to the menu, second open", "menu_again_cpu_ms", "ms", 1, "<= 0.8 x peer", "peer*0.8")
    row("RSS at the blank page, 3.5 s after exec", "wait_rss_kb", "KiB", 0, "<= peer", "peer")
    row("peak RSS with the menu open", "menu_again_rss_kb", "KiB", 0, "<= peer", "peer")
    row("RSS with a 3-minute piece, 3.5 s after exec", "long_rss_kb", "KiB", 0, "<= peer", "peer")
    row("CPU from exec to 3.5 s", "wait_cpu_ms", "ms", 0, "", "")
    row("CPU from exec to 3.5 s, 3-minute piece", "long_cpu_ms", "ms", 0, "", "")
    row("page revealing at 20 ms a character, music on", "reveal_pct", "% of a core", 3, "<= 1.2", 1.2)
    row("music while a page waits", "music_pct", "% of a core", 3, "<= 0.3", 0.3)
    row("exec -> first non-black frame", "first_frame_ms", "ms", 1, "<= 0.8 x peer", "peer*0.8")
    row("click -> next page first glyph", "glyph_ms", "ms", 2, "<= peer", "peer")
    row("the long page revealed in", "reveal_ms", "ms", 0, "", "")
    row("wake-ups while the page reveals", "reveal_wakeups_per_s", "per s", 0, "", "")
    row("wake-ups while the music plays", "music_wakeups_per_s", "per s", 0, "", "")
  }' "$out"
echo "every run: $out"
