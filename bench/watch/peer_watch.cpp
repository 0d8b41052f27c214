// Runs one game in its window on the X display of the session and times
// what the window shows: it reads the window's pixels from the screen
// (shared-memory images of a rectangle, compared between polls 0.2 ms
// apart), clicks with the X test extension, and reads the game's CPU time
// (all its threads, /proc/PID/task/*/schedstat), how often its threads woke
// (their context switches) and its peak resident size.
//
//   peer_watch --name TITLE --band X0,Y0,X1,Y1 [--pages N] [--dir DIR] -- COMMAND [ARG...]
//
// The game must show a background at once, then a page whose text is blank
// while a piece of music plays, and then, one left click each, a long page
// and N short ones whose first characters differ; BAND is the rectangle of
// the window where the text of a page lies. In order it measures: exec to
// the first frame that is not black; the music while the blank page waits;
// twice, a right click to the first change of the window (the system menu)
// with the CPU spent until then and the peak resident size with the menu
// open, and a right click that closes it; each left click to the first
// change of the band that is neither the blank page nor the page before (the
// next page's first glyph); the CPU over the long page's reveal and how long
// the reveal took. Prints one "NAME VALUE" line per figure.
#include <X11/extensions/XTest.h>
#include <glob.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "window_watch.h"

namespace {

using namespace watch;

struct Options {
  const char* name = nullptr;
  int band[4] = {0, 0, 0, 0};
  int pages = 5;
  const char* dir = nullptr;
  char** command = nullptr;
  double music_seconds = 3;
  double reveal_seconds = 1.2;
};

// The sum over all the game's threads of what `read` takes from each one's
// file /proc/PID/task/TID/NAME.
long long sum_over_threads(const char* name, long long (*read)(FILE*)) {
  const std::string pattern = "/proc/" + std::to_string(game) + "/task/*/" + name;
  glob_t found;
  long long total = 0;
  if (glob(pattern.c_str(), 0, nullptr, &found) != 0) return 0;
  for (size_t i = 0; i < found.gl_pathc; ++i) {
    FILE* f = std::fopen(found.gl_pathv[i], "r");
    if (!f) continue;
    total += read(f);
    std::fclose(f);
  }
  globfree(&found);
  return total;
}

// CPU time of all the game's threads so far, in nanoseconds.
long long cpu_ns() {
  return sum_over_threads("schedstat", [](FILE* f) {
    long long ns = 0;
    return std::fscanf(f, "%lld", &ns) == 1 ? ns : 0;
  });
}

// Context switches of all the game's threads so far: how often it woke.
long long switches() {
  return sum_over_threads("status", [](FILE* f) {
    char line[256];
    long long n = 0, total = 0;
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "voluntary_ctxt_switches: %lld", &n) == 1 ||
          std::sscanf(line, "nonvoluntary_ctxt_switches: %lld", &n) == 1)
        total += n;
    return total;
  });
}

long peak_rss_kb() {
  const std::string path = "/proc/" + std::to_string(game) + "/status";
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %ld", &kb) == 1) break;
  std::fclose(f);
  return kb;
}

// Presses a button at (x, y) for 20 ms. Both engines act on the release,
// which is where the timing starts: the rectangle `g`, when given, must still
// show `shown` then.
void click(int button, int x, int y, Grab* g = nullptr, const std::vector<char>* shown = nullptr) {
  XTestFakeMotionEvent(display, -1, x, y, 0);
  XTestFakeButtonEvent(display, button, True, 0);
  XSync(display, False);
  sleep_ms(20);
  if (g) {
    grab(*g);
    if (!same(*g, *shown)) fail("the game acted on the press, before the release the timing starts at");
  }
}

// Releases the button pressed by `click`: the moment the game acts.
void release(int button) {
  XTestFakeButtonEvent(display, button, False, 0);
  XFlush(display);
}

bool take_option(const std::string& a, const char* v, void* into) {
  Options& o = *static_cast<Options*>(into);
  if (a == "--name") o.name = v;
  else if (a == "--band") return std::sscanf(v, "%d,%d,%d,%d", &o.band[0], &o.band[1], &o.band[2], &o.band[3]) == 4;
  else if (a == "--pages") o.pages = std::atoi(v);
  else if (a == "--dir") o.dir = v;
  else if (a == "--music-seconds") o.music_seconds = std::atof(v);
  else if (a == "--reveal-seconds") o.reveal_seconds = std::atof(v);
  else return false;
  return true;
}

Options parse(int argc, char** argv) {
  Options o;
  o.command = read_options(
      argc, argv, "usage: peer_watch --name TITLE --band X0,Y0,X1,Y1 [--pages N] [--dir DIR] -- COMMAND [ARG...]",
      take_option, &o);
  if (!o.name || !o.command || o.band[2] <= o.band[0] || o.band[3] <= o.band[1])
    fail("--name, --band and a command are needed");
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  open_display();
  const double exec_at = start_game(o.command, o.dir);
  std::printf("pid %d\n", game);

  const GameWindow window = wait_for_window(o.name, 20000);
  const int wx = window.x, wy = window.y;
  Grab whole = make_grab(wx, wy, window.width, window.height);
  const double first = poll_until(whole, 20000, [&] { return not_black(whole); });
  if (first < 0) fail("the window stayed black");
  std::printf("first_frame_ms %.2f\n", first - exec_at);
  std::fflush(stdout);

  // The pointer rests over the picture, away from any button.
  const int px = wx + window.width / 2, py = wy + window.height / 4;
  move_pointer(px, py);
  sleep_ms(2000);

  long long c0 = cpu_ns(), s0 = switches();
  double t0 = now_ms();
  sleep_ms(o.music_seconds * 1e3);
  std::printf("music_pct %.3f\nmusic_wakeups_per_s %.0f\n", 100.0 * (cpu_ns() - c0) / 1e6 / (now_ms() - t0),
              1e3 * (switches() - s0) / (now_ms() - t0));

  // The menu twice: the first open in the process, then one more.
  grab(whole);
  const std::vector<char> page = copy_of(whole);
  for (const char* open : {"menu", "menu_again"}) {
    click(3, px, py, &whole, &page);
    c0 = cpu_ns();
    t0 = now_ms();
    release(3);
    const double shown = poll_until(whole, 5000, [&] { return !same(whole, page); });
    const long long c1 = cpu_ns();
    if (shown < 0) fail("the menu never came");
    std::printf("%s_ms %.2f\n%s_cpu_ms %.3f\n", open, shown - t0, open, (c1 - c0) / 1e6);
    sleep_ms(500);
    std::printf("%s_rss_kb %ld\n", open, peak_rss_kb());
    click(3, px, py);
    release(3);
    if (poll_until(whole, 5000, [&] { return same(whole, page); }) < 0) fail("the menu never closed");
    sleep_ms(500);
  }

  Grab band = make_grab(wx + o.band[0], wy + o.band[1], o.band[2] - o.band[0], o.band[3] - o.band[1]);
  grab(band);
  const std::vector<char> blank = copy_of(band);
  for (int i = 0; i <= o.pages; ++i) {
    grab(band);
    const std::vector<char> before = copy_of(band);
    click(1, px, py, &band, &before);
    t0 = now_ms();
    release(1);
    const double glyph = poll_until(band, 5000, [&] { return !same(band, blank) && !same(band, before); });
    if (glyph < 0) fail("the next page never came");
    std::printf("glyph_ms %.2f\n", glyph - t0);
    if (i == 0) {
      c0 = cpu_ns();
      s0 = switches();
      t0 = now_ms();
      sleep_ms(o.reveal_seconds * 1e3);
      std::printf("reveal_pct %.3f\nreveal_wakeups_per_s %.0f\n", 100.0 * (cpu_ns() - c0) / 1e6 / (now_ms() - t0),
                  1e3 * (switches() - s0) / (now_ms() - t0));
    }
    // The page has revealed once the band has not changed for 400 ms.
    double last = now_ms();
    std::vector<char> seen = copy_of(band);
    while (now_ms() - last < 400 && now_ms() - glyph < 10000) {
      sleep_ms(1);
      grab(band);
      if (!same(band, seen)) {
        seen = copy_of(band);
        last = now_ms();
      }
    }
    if (i == 0) std::printf("reveal_ms %.1f\n", last - glyph);
    std::fflush(stdout);
  }
  end_game();
  return 0;
}
