# Sourced by the desktop benchmarks: a fresh folder $work and a private X
# server with a window manager, all ended at the script's exit, together with
# the copy of the game whose process id the caller keeps in $game_pid. Sets
# DISPLAY, and offers cpu_ns.
server=
manager=
game_pid=
work=$(mktemp -d)
# Nanoseconds on a CPU so far of process $1, all its threads together (the
# music plays on a thread of its own).
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ t += $1 } END { printf "%d\n", t }'; }

finish_x_session() {
  [ -n "$game_pid" ] && kill -9 "$game_pid" 2>/dev/null
  [ -n "$manager" ] && kill "$manager" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null
  rm -rf "$work"
  return 0
}
trap finish_x_session EXIT

# The server picks a free display number and reports it on fd 3.
exec 3>"$work/display"
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 2>/dev/null &
server=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(head -n1 "$work/display")
openbox --sm-disable >/dev/null 2>&1 &
manager=$!
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.05
done
