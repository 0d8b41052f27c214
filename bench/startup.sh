#!/usr/bin/env bash
# Start-up time of the game: from its exec to its window mapped on a private
# X server with a window manager, for the demo, over several runs. Prints
# each run and the median, in milliseconds.
#
#   bench/startup.sh [BUILD_DIR] [RUNS]      (default: build, 9)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-9}
for tool in Xvfb openbox xev xprop perl; do
  command -v "$tool" >/dev/null || { echo "startup: $tool is missing" >&2; exit 1; }
done
[ -x "$build/velmora" ] && [ -f "$build/demo/s_00.kvo" ] || { echo "startup: build $build first" >&2; exit 1; }
build=$(cd "$build" && pwd)

. bench/x_session.sh

# A copy of the demo, so that its settings file stays as generated.
game=$work/game
mkdir -p "$game"
cp "$build"/demo/*.kvo "$game"/
rm -f "$game"/SAVE*.kvo

# The window manager maps a frame for each new window: the first map on the
# root window after the exec is the game's window coming on screen. The
# clock is read just before the exec and as each event line arrives.
GAME=$build/velmora DIR=$game RUNS=$runs perl -e '
  use strict;
  use warnings;
  use Time::HiRes qw(clock_gettime CLOCK_MONOTONIC);
  my $xev = open(my $events, "-|", "xev", "-root", "-event", "substructure") or die "startup: no xev\n";
  my $pending = "";
  # The next line of xev, or undef once `until` (a monotonic time) has passed.
  sub next_line {
    my ($until) = @_;
    for (;;) {
      return $1 if $pending =~ s/^([^\n]*)\n//;
      my $left = $until - clock_gettime(CLOCK_MONOTONIC);
      return undef if $left <= 0;
      my $rin = "";
      vec($rin, fileno($events), 1) = 1;
      return undef if select(my $rout = $rin, undef, undef, $left) <= 0;
      sysread($events, my $chunk, 65536) or return undef;
      $pending .= $chunk;
    }
  }
  sleep 1;  # xev selects its events
  while (defined next_line(clock_gettime(CLOCK_MONOTONIC) + 0.2)) {}
  my @times;
  for my $run (1 .. $ENV{RUNS}) {
    my $start = clock_gettime(CLOCK_MONOTONIC);
    my $pid = fork();
    if ($pid == 0) {
      chdir $ENV{DIR} or die;
      open(STDOUT, ">", "/dev/null");
      open(STDERR, ">", "/dev/null");
      exec $ENV{GAME};
      die;
    }
    my $mapped;
    while (defined(my $line = next_line($start + 10))) {
      if ($line =~ /^MapNotify event/) {
        $mapped = clock_gettime(CLOCK_MONOTONIC);
        last;
      }
    }
    die "startup: the window never came\n" unless defined $mapped;
    my $ms = 1000 * ($mapped - $start);
    push @times, $ms;
    printf "run %d: %6.1f ms\n", $run, $ms;
    sleep 1;  # the game draws and settles
    kill "KILL", $pid;
    waitpid($pid, 0);
    # Whatever the window manager does with the window that went.
    while (defined next_line(clock_gettime(CLOCK_MONOTONIC) + 0.5)) {}
    $pending = "";
  }
  my @sorted = sort { $a <=> $b } @times;
  printf "startup: median %.1f ms, range %.1f-%.1f ms over %d runs (exec to the window mapped)\n",
    $sorted[int(@sorted / 2)], $sorted[0], $sorted[-1], scalar @sorted;
  kill "TERM", $xev;
'
