/*
 * Starts a program, finds its window by title and reads rectangles of the screen into shared
 * memory, so that its output can be timed and compared. The calls share one display connection,
 * root window and child process id, so open_display comes before any window, grab or pointer call.
 * A grab is made once and then refilled in place by each later read. Setup failures end in fail,
 * which also kills the child.
 */
#include "window_watch.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <errno.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace watch {

Display* display;
Window root;
pid_t game;

double now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void sleep_ms(double ms) {
  // A signal can end nanosleep early, so the loop measures what is left against a fixed deadline.
  // With 1500.25 ms left, it asks for 1 s and 500250000 ns.
  const double until = now_ms() + ms;
  for (double left = ms; left > 0; left = until - now_ms()) {
    timespec t{static_cast<time_t>(left / 1e3), static_cast<long>(static_cast<long long>(left * 1e6) % 1000000000)};
    nanosleep(&t, nullptr);
  }
}

void fail(const char* what) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
  // The test matters because kill with 0 or -1 would signal a whole group of processes; game is 0
  // before a start and -1 after a failed fork.
  if (game > 0) kill(game, SIGKILL);
  std::exit(1);
}

namespace {

// Xlib's default handler exits the process, and a window can vanish between being listed and being
// queried.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// The window named `name` at or below `w`, or 0.
Window find_named(Window w, const char* name) {
  char* title = nullptr;
  if (XFetchName(display, w, &title) && title) {
    const bool same = std::strcmp(title, name) == 0;
    XFree(title);
    if (same) return w;
  }
  Window parent_root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, w, &parent_root, &parent, &children, &count)) return 0;
  Window hit = 0;
  for (unsigned i = 0; i < count && !hit; ++i) hit = find_named(children[i], name);
  if (children) XFree(children);
  return hit;
}

}  // namespace

void open_display() {
  display = XOpenDisplay(nullptr);
  if (!display) fail("no display");
  if (!XShmQueryExtension(display)) fail("the display has no shared-memory images");
  int event, error, major, minor;
  if (!XTestQueryExtension(display, &event, &error, &major, &minor)) fail("the display has no test extension");
  XSetErrorHandler(ignore_x_error);
  root = DefaultRootWindow(display);
  XSetWindowBackground(display, root, BlackPixel(display, DefaultScreen(display)));
  XClearWindow(display, root);
  XSync(display, False);
}

double start_game(char** command, const char* dir, int* output) {
  int ends[2] = {-1, -1};
  if (output && pipe(ends) != 0) fail("cannot make a pipe for the game's output");
  // Taken before the fork, so times measured from it include process creation and exec.
  const double at = now_ms();
  game = fork();
  if (game == 0) {
    if (output) {
      dup2(ends[1], STDOUT_FILENO);
      close(ends[0]);
      close(ends[1]);
    }
    if (dir && chdir(dir) != 0) _exit(127);
    execvp(command[0], command);
    _exit(127);
  }
  if (game < 0) fail("cannot start the game");
  if (output) {
    // While the parent held this writing end, a reader would never see end of file.
    close(ends[1]);
    *output = ends[0];
  }
  return at;
}

void end_game() {
  kill(game, SIGKILL);
  waitpid(game, nullptr, 0);
  // Cleared so that a later fail cannot signal a process that reused the id.
  game = 0;
}

GameWindow wait_for_window(const char* name, double limit_ms) {
  GameWindow w{};
  XWindowAttributes a{};
  const double by = now_ms() + limit_ms;
  while (now_ms() < by) {
    w.window = find_named(root, name);
    if (w.window && XGetWindowAttributes(display, w.window, &a) && a.map_state == IsViewable) break;
    // A window found but not yet viewable must not pass the check after the loop.
    w.window = 0;
    sleep_ms(0.5);
  }
  if (!w.window) fail("the window never came");
  Window child;
  XTranslateCoordinates(display, w.window, root, 0, 0, &w.x, &w.y, &child);
  w.width = a.width;
  w.height = a.height;
  return w;
}

Grab make_grab(int x, int y, int w, int h) {
  Grab g{x, y, w, h, nullptr, {}};
  const int screen = DefaultScreen(display);
  g.image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap, nullptr,
                            &g.segment, w, h);
  if (!g.image) fail("no shared-memory image");
  g.segment.shmid = shmget(IPC_PRIVATE, g.bytes(), IPC_CREAT | 0600);
  g.segment.shmaddr = g.image->data = static_cast<char*>(shmat(g.segment.shmid, nullptr, 0));
  g.segment.readOnly = False;
  if (!XShmAttach(display, &g.segment)) fail("cannot attach shared memory");
  XSync(display, False);
  // The sync ensures the server has handled the attach; the segment, now marked for removal, lasts
  // until its last user detaches.
  shmctl(g.segment.shmid, IPC_RMID, nullptr);
  return g;
}

void grab(Grab& g) {
  if (!XShmGetImage(display, root, g.image, g.x, g.y, AllPlanes)) fail("cannot read the screen");
}

std::vector<char> copy_of(const Grab& g) { return std::vector<char>(g.image->data, g.image->data + g.bytes()); }

bool same(const Grab& g, const std::vector<char>& v) { return std::memcmp(g.image->data, v.data(), v.size()) == 0; }

bool not_black(const Grab& g) {
  int lit = 0;
  for (int y = 0; y < g.h; y += 4)
    for (int x = 0; x < g.w; x += 4)
      if ((XGetPixel(g.image, x, y) & 0xf0f0f0) != 0) ++lit;
  // Each sample stands for 16 pixels: 800 by 600 gives 30000 samples, and 300 lit ones reach the
  // limit.
  return lit * 16 * 100 >= g.w * g.h;
}

void move_pointer(int x, int y) {
  XTestFakeMotionEvent(display, -1, x, y, 0);
  XSync(display, False);
}

char** read_options(int argc, char** argv, const char* usage, bool (*take)(const std::string&, const char*, void*),
                    void* into) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // A "--" in value position is taken as a value, since the loop steps over pairs.
    if (a == "--" && i + 1 < argc) return argv + i + 1;
    if (i + 1 >= argc) fail("an option lacks its value");
    if (!take(a, argv[++i], into)) fail(usage);
  }
  return nullptr;
}

}  // namespace watch
