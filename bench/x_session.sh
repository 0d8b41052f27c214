# Sourced by the desktop benchmarks: a private X server with a window
# manager, in the folder $work, both ended by finish_x_session (the
# caller's EXIT trap calls it). Sets DISPLAY, and offers cpu_ns.
server=
manager=
# Nanoseconds on a CPU so far of process $1, all its threads together (the
# music plays on a thread of its own).
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ t += $1 } END { printf "%d\n", t }'; }

finish_x_session() {
  [ -n "$manager" ] && kill "$manager" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null
  return 0
}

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
