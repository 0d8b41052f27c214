// Times left clicks on a waiting page to the first changed pixel of the
// game's window, on the X display of the session.
//
//   click_watch --name TITLE --clicks N [--max-delay MS] [--hold MS] [--seed S] -- COMMAND [ARG...]
//
// COMMAND writes a line to its standard output as each page starts to wait
// for a click (velmora's `--text-log -`): a pipe that the watcher reads. The
// pages alternate between two that look different at rest, the first two
// and then N + 1 more, each the next one a click further. The first two are
// learned: the window's pixels once they have not changed for 300 ms after
// the page's line; the clicks on them are not measured. Then, N times: the
// page's line read; the window seen to show what a page of its kind shows
// at rest; a random pause of 0 to MAX_DELAY ms (default 300, seed S,
// default 1) counted from the line, so that the clicks meet the game at
// every point of its wait; the window checked to be unchanged; the press and
// the release of the left button sent together through the X test
// extension (with --hold, the press HOLD ms before the release, the timing
// from the release); and the whole window read from the screen
// (shared-memory images, what the server shows) about every 0.2 ms plus the
// read, until a pixel differs from the page at rest.
//
// The game runs at normal priority; the watcher, where it may, at the
// lowest real-time one, so that busy loops beside it do not delay its own
// turns. Prints one line per click: its number, the pause from the line to
// the click's release, the latency (from just before the release was sent
// to just after the read that first saw a change: a bound from above), the
// resolution of that sample (the change came after the start of the read
// before, so the true latency lies at most this much below), and how long
// the server took to confirm the click (XSync), all in ms.
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "window_watch.h"

namespace {

using namespace watch;

struct Options {
  const char* name = nullptr;
  int clicks = 0;
  double max_delay = 300;
  double hold = 0;
  unsigned seed = 1;
  char** command = nullptr;
};

bool take_option(const std::string& a, const char* v, void* into) {
  Options& o = *static_cast<Options*>(into);
  if (a == "--name") o.name = v;
  else if (a == "--clicks") o.clicks = std::atoi(v);
  else if (a == "--max-delay") o.max_delay = std::atof(v);
  else if (a == "--hold") o.hold = std::atof(v);
  else if (a == "--seed") o.seed = static_cast<unsigned>(std::strtoul(v, nullptr, 10));
  else return false;
  return true;
}

Options parse(int argc, char** argv) {
  Options o;
  o.command = read_options(argc, argv,
                           "usage: click_watch --name TITLE --clicks N [--max-delay MS] [--hold MS] [--seed S] -- "
                           "COMMAND [ARG...]",
                           take_option, &o);
  if (!o.name || !o.command || o.clicks <= 0) fail("--name, --clicks and a command are needed");
  if (o.max_delay < 0 || o.hold < 0) fail("--max-delay and --hold are not negative");
  return o;
}

// The game's lines, read as they come.
struct Lines {
  int fd;
  long seen = 0;  // newlines read so far
};

// Waits at most `limit` ms until line `n` (from 1) has come; the moment it
// was read.
double wait_for_line(Lines& lines, long n, double limit) {
  const double until = now_ms() + limit;
  while (lines.seen < n) {
    const double left = until - now_ms();
    if (left <= 0) fail("the game's page never started to wait");
    pollfd p = {lines.fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left) + 1) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(lines.fd, buffer, sizeof buffer);
    if (got <= 0) fail("the game ended");
    for (ssize_t i = 0; i < got; ++i) lines.seen += buffer[i] == '\n';
  }
  return now_ms();
}

// The window once it has not changed for 300 ms.
std::vector<char> settled(Grab& g) {
  grab(g);
  std::vector<char> seen = copy_of(g);
  const double started = now_ms();
  double last = started;
  while (now_ms() - last < 300) {
    if (now_ms() - started > 10000) fail("the window never came to rest");
    sleep_ms(1);
    grab(g);
    if (!same(g, seen)) {
      seen = copy_of(g);
      last = now_ms();
    }
  }
  return seen;
}

void button(bool down) { XTestFakeButtonEvent(display, 1, down ? True : False, 0); }

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  open_display();
  Lines lines{-1};
  start_game(o.command, nullptr, &lines.fd);
  // Only the watcher: the game has started already.
  const sched_param priority{sched_get_priority_min(SCHED_FIFO)};
  const bool realtime = sched_setscheduler(0, SCHED_FIFO, &priority) == 0;
  const GameWindow window = wait_for_window(o.name, 20000);
  Grab whole = make_grab(window.x, window.y, window.width, window.height);
  // The pointer rests over the picture, away from any button.
  move_pointer(window.x + window.width / 2, window.y + window.height / 4);

  // The two kinds of page at rest, learned on the first two pages; the
  // clicks on them are not measured, so that every measured click has its
  // page's line to count its pause from.
  std::vector<char> rest[2];
  double waiting = 0;
  for (int page = 0; page < 2; ++page) {
    wait_for_line(lines, page + 1, 20000);
    rest[page] = settled(whole);
    button(true);
    button(false);
    XSync(display, False);
    waiting = wait_for_line(lines, page + 2, 10000);
  }
  if (rest[1] == rest[0]) fail("two pages in a row look the same at rest");

  std::mt19937 random(o.seed);
  std::uniform_real_distribution<double> pause(0, o.max_delay);
  std::printf("# watcher at %s priority\n", realtime ? "real-time (SCHED_FIFO)" : "normal (no real-time allowed)");
  std::printf("# click delay_ms latency_ms resolution_ms sync_ms\n");
  for (int i = 1; i <= o.clicks; ++i) {
    const std::vector<char>& page = rest[(i + 1) % 2];
    if (poll_until(whole, 5000, [&] { return same(whole, page); }) < 0)
      fail("a page never came to rest as the first of its kind did");
    sleep_ms(waiting + pause(random) - now_ms());
    if (o.hold > 0) {
      button(true);
      XSync(display, False);
      sleep_ms(o.hold);
    }
    grab(whole);
    if (!same(whole, page)) fail("the window changed by itself while the page waited");
    const double sent = now_ms();
    if (o.hold <= 0) button(true);
    button(false);
    XSync(display, False);
    const double synced = now_ms();
    double read_before = sent, latency = -1, resolution = 0;
    while (latency < 0) {
      const double start = now_ms();
      grab(whole);
      const double end = now_ms();
      if (!same(whole, page)) {
        latency = end - sent;
        resolution = end - read_before;
      } else if (end - sent > 10000) {
        fail("a click changed nothing in 10 s");
      } else {
        read_before = start;
        sleep_ms(0.2);
      }
    }
    std::printf("%d %.2f %.3f %.3f %.3f\n", i, sent - waiting, latency, resolution, synced - sent);
    std::fflush(stdout);
    waiting = wait_for_line(lines, i + 3, 10000);
  }
  end_game();
  return 0;
}
