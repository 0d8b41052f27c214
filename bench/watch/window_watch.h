// What the window watchers share: the X display of the session, the game
// they start and its window, the monotonic clock, and rectangles of the
// screen read into shared memory (what the window shows, as the X server
// holds it).
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace watch {

extern Display* display;
extern Window root;
extern pid_t game;

// Milliseconds of the monotonic clock.
double now_ms();
// Sleeps `ms` milliseconds at least, to the clock's resolution.
void sleep_ms(double ms);
// Says what went wrong, ends the game and exits with 1.
[[noreturn]] void fail(const char* what);

// Reads `--option VALUE` pairs up to `--`, giving each to take(option,
// value), which returns false for one it does not know (then the program
// fails with `usage`); returns what follows `--`, the game's command, or
// null.
char** read_options(int argc, char** argv, const char* usage, bool (*take)(const std::string&, const char*, void*),
                    void* into);

// Opens the display, which must have shared-memory images and the test
// extension, and makes the desktop black: what shows through a window that
// has drawn nothing yet.
void open_display();

// Starts the game, in `dir` when given; with `output` the game's standard
// output is a pipe whose reading end it receives. Returns the moment of the
// start.
double start_game(char** command, const char* dir = nullptr, int* output = nullptr);

// Ends the game and waits for it.
void end_game();

// The game's window on the root, once it is mapped.
struct GameWindow {
  Window window;
  int x, y, width, height;
};
GameWindow wait_for_window(const char* name, double limit_ms);

// A rectangle of the screen, read into shared memory.
struct Grab {
  int x, y, w, h;
  XImage* image;
  XShmSegmentInfo segment;
  size_t bytes() const { return static_cast<size_t>(image->bytes_per_line) * h; }
};

Grab make_grab(int x, int y, int w, int h);
void grab(Grab& g);
std::vector<char> copy_of(const Grab& g);
bool same(const Grab& g, const std::vector<char>& v);
// At least 1 % of the rectangle lit.
bool not_black(const Grab& g);

// Polls until `done` holds, at most `limit` ms; the moment it held, or -1.
template <class Test>
double poll_until(Grab& g, double limit, Test done) {
  const double until = now_ms() + limit;
  while (now_ms() < until) {
    grab(g);
    if (done()) return now_ms();
    sleep_ms(0.2);
  }
  return -1;
}

// Moves the pointer to (x, y) on the root and waits until the server has
// done it.
void move_pointer(int x, int y);

}  // namespace watch
