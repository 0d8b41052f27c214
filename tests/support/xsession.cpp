#include "support/xsession.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/fixture.h"

namespace {

// Starts a program with its output sent to /dev/null; keep_fd stays open
// in the child.
pid_t spawn(const char* const argv[], const std::string& display, int keep_fd = -1) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(null, 1);
  dup2(null, 2);
  // Closes the test's other descriptors in the child, among them the end of the display pipe that
  // the test reads from.
  for (int fd = 3; fd < 256; ++fd)
    if (fd != keep_fd) close(fd);
  // An empty display leaves the variable as inherited; the server itself is started that way.
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  execvp(argv[0], const_cast<char* const*>(argv));
  _exit(127);
}

}  // namespace

// Xlib and its test extension, opened at run time: the test build needs
// neither their headers nor their link names. Loaded once, kept loaded.
struct XCalls {
  void* (*open_display)(const char*);
  int (*close_display)(void*);
  int (*sync)(void*, int);
  unsigned long (*string_to_keysym)(const char*);
  unsigned char (*keysym_to_keycode)(void*, unsigned long);
  int (*fake_button)(void*, unsigned, int, unsigned long);
  int (*fake_key)(void*, unsigned, int, unsigned long);
  int (*fake_motion)(void*, int, int, int, unsigned long);
  unsigned long (*root_window)(void*);
  int (*query_pointer)(void*, unsigned long, unsigned long*, unsigned long*, int*, int*, int*, int*, unsigned*);
  unsigned long (*create_simple_window)(void*, unsigned long, int, int, unsigned, unsigned, unsigned, unsigned long,
                                        unsigned long);
  int (*map_window)(void*, unsigned long);
  int (*move_window)(void*, unsigned long, int, int);
  int (*destroy_window)(void*, unsigned long);
  int (*get_geometry)(void*, unsigned long, unsigned long*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*);
  unsigned long (*intern_atom)(void*, const char*, int);
  int (*get_window_property)(void*, unsigned long, unsigned long, long, long, int, unsigned long, unsigned long*, int*,
                             unsigned long*, unsigned long*, unsigned char**);
  int (*free)(void*);
};

namespace {

template <typename F>
bool bind(void* library, const char* name, F* out) {
  *out = library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
  return *out != nullptr;
}

const XCalls* x_calls() {
  static const XCalls* const calls = [] {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    void* xtest = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    static XCalls c;
    const bool bound =
        bind(x11, "XOpenDisplay", &c.open_display) && bind(x11, "XCloseDisplay", &c.close_display) &&
        bind(x11, "XSync", &c.sync) && bind(x11, "XStringToKeysym", &c.string_to_keysym) &&
        bind(x11, "XKeysymToKeycode", &c.keysym_to_keycode) && bind(xtest, "XTestFakeButtonEvent", &c.fake_button) &&
        bind(xtest, "XTestFakeKeyEvent", &c.fake_key) && bind(xtest, "XTestFakeMotionEvent", &c.fake_motion) &&
        bind(x11, "XDefaultRootWindow", &c.root_window) && bind(x11, "XQueryPointer", &c.query_pointer) &&
        bind(x11, "XCreateSimpleWindow", &c.create_simple_window) && bind(x11, "XMapWindow", &c.map_window) &&
        bind(x11, "XMoveWindow", &c.move_window) && bind(x11, "XDestroyWindow", &c.destroy_window) &&
        bind(x11, "XGetGeometry", &c.get_geometry) && bind(x11, "XInternAtom", &c.intern_atom) &&
        bind(x11, "XGetWindowProperty", &c.get_window_property) && bind(x11, "XFree", &c.free);
    return bound ? &c : nullptr;
  }();
  return calls;
}

}  // namespace

// A window of the test's own on the server, 1x1 at the screen's corner,
// on a connection of its own; gone with the object.
class XSession::Probe {
 public:
  explicit Probe(const std::string& display) : c_(x_calls()) {
    if (c_) display_ = c_->open_display(display.c_str());
    if (display_) window_ = c_->create_simple_window(display_, c_->root_window(display_), 0, 0, 1, 1, 0, 0, 0);
  }
  ~Probe() {
    if (!display_) return;
    if (window_) c_->destroy_window(display_, window_);
    c_->close_display(display_);  // after the server has taken the requests
  }
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  bool ok() const { return window_ != 0; }
  void map() {
    c_->map_window(display_, window_);
    c_->sync(display_, 0);
  }
  void move_to(int x, int y) {
    c_->move_window(display_, window_, x, y);
    c_->sync(display_, 0);
  }
  int x() {
    unsigned long root;
    int x = -1, y = -1;
    unsigned width, height, border, depth;
    c_->get_geometry(display_, window_, &root, &x, &y, &width, &height, &border, &depth);
    return x;
  }
  bool has(const char* property) {
    unsigned long type = 0, items = 0, after = 0;
    int format = 0;
    unsigned char* data = nullptr;
    const unsigned long atom = c_->intern_atom(display_, property, 0);
    c_->get_window_property(display_, window_, atom, 0, 16, 0, 0 /* AnyPropertyType */, &type, &format, &items, &after,
                            &data);
    if (data) c_->free(data);
    return type != 0;
  }

 private:
  const XCalls* c_;
  void* display_ = nullptr;
  unsigned long window_ = 0;
};

namespace {

void end_process(pid_t pid) {
  // A pid of -1 or 0 would make kill address many processes at once; -1 also stands for a manager
  // that was never started.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  // Allows 200 times 10 ms, about 2 s, for an orderly end before SIGKILL.
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    sleep_ms(10);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace

long long monotonic_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  // For example, 5 s and 250,000,000 ns give 5250.
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

long long monotonic_us() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

void sleep_ms(int ms) { usleep(static_cast<useconds_t>(ms) * 1000); }

std::string logged_line(const std::string& path, size_t n) {
  for (long long end = monotonic_ms() + patience_ms; monotonic_ms() < end; sleep_ms(20)) {
    std::ifstream file(path);
    std::string line;
    // A line is complete once its newline is there.
    for (size_t i = 1; std::getline(file, line) && !file.eof(); ++i)
      if (i == n) return line;
  }
  return "";
}

XSession::XSession(bool window_manager, int width, int height, bool shared_memory) : width_(width), height_(height) {
  int fds[2];
  if (pipe(fds) != 0) return;
  const std::string fd_text = std::to_string(fds[1]);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // -displayfd: the server picks a free display number and reports it.
  const char* const argv[] = {"Xvfb",          "-displayfd",
                              fd_text.c_str(), "-noreset",
                              "-nolisten",     "tcp",
                              "-screen",       "0",
                              screen.c_str(),  shared_memory ? nullptr : "-extension",
                              "MIT-SHM",       nullptr};
  server_ = spawn(argv, "", fds[1]);
  close(fds[1]);
  std::string number;
  pollfd p = {fds[0], POLLIN, 0};
  char c;
  while (poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) return;
  display_number_ = std::atoi(number.c_str());
  // One key through the test extension before any other client connects.
  // The first such key switches the server's keyboard to the extension's
  // device and its map, which tells every client the map changed: a window
  // manager then drops its key grabs and takes them again, and a key that
  // comes in between reaches the window instead.
  {
    FakeInput keyboard(*this);
    if (!keyboard.ok()) {
      display_number_ = -1;
      return;
    }
    keyboard.key("Shift_L");
  }
  if (!window_manager) return;
  // A window already on the screen when the manager starts: it takes such
  // windows over at the end of its start-up, after reading its
  // configuration and grabbing its keys, and then gives this one the size
  // of its frame. (_NET_SUPPORTING_WM_CHECK comes long before the grabs.)
  Probe early(display());
  if (!early.ok()) {
    display_number_ = -1;
    return;
  }
  early.map();
  const char* const wm[] = {"openbox", "--sm-disable", nullptr};
  manager_ = spawn(wm, display());
  bool managed = false;
  for (long long end = monotonic_ms() + patience_ms; !managed && monotonic_ms() < end; sleep_ms(10))
    managed = early.has("_NET_FRAME_EXTENTS");
  if (!managed) display_number_ = -1;
}

XSession::~XSession() {
  // The manager is a client of the server, so it goes first.
  end_process(manager_);
  end_process(server_);
}

// In a compound command such as "a; b" the error redirection appended here covers b alone.
std::string XSession::run(const std::string& command, int* status) const {
  // Exported, so that every program of a compound command gets them.
  return shell_output("export DISPLAY=" + display() + " LC_ALL=C.UTF-8; " + command + " 2>/dev/null", status);
}

namespace {

// The id on the line of the window tree that names `name` exactly.
unsigned long window_in_tree(const std::string& tree, const std::string& name) {
  std::istringstream lines(tree);
  std::string line;
  // The space, the quotes and the colon make the match exact: a search for "game" passes over a
  // window titled "game 2".
  const std::string tag = " \"" + name + "\":";
  while (std::getline(lines, line)) {
    const size_t at = line.find(tag);
    if (at == std::string::npos) continue;
    const size_t id = line.find("0x");
    if (id != std::string::npos && id < at) return std::strtoul(line.c_str() + id, nullptr, 16);
  }
  // No window has the id 0, so it can stand for "not found".
  return 0;
}

}  // namespace

// The window tree; it is read again when a window vanished during the walk.
std::string XSession::window_tree() const {
  // Up to 20 tries, 20 ms apart; an empty string then means that the tree could not be read.
  for (int attempt = 0; attempt < 20; ++attempt) {
    int status;
    std::string tree = run("xwininfo -root -tree", &status);
    if (status == 0) return tree;
    sleep_ms(20);
  }
  return "";
}

unsigned long XSession::find_window(const std::string& name, int timeout_ms) const {
  const long long end = monotonic_ms() + timeout_ms;
  for (;;) {
    if (unsigned long id = window_in_tree(window_tree(), name)) return id;
    // The deadline is checked after the look, so a timeout of 0 still looks once.
    if (monotonic_ms() >= end) return 0;
    sleep_ms(50);
  }
}

bool XSession::window_gone(const std::string& name, int timeout_ms) const {
  const long long end = monotonic_ms() + timeout_ms;
  for (;;) {
    const std::string tree = window_tree();
    // An empty tree is a failed reading and proves nothing about the window, so it does not count
    // as gone.
    if (!tree.empty() && !window_in_tree(tree, name)) return true;
    if (monotonic_ms() >= end) return false;
    sleep_ms(50);
  }
}

bool XSession::await_active(unsigned long window, int timeout_ms) const {
  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", window);
  const std::string active = std::string("window id # ") + id + "\n";
  const long long end = monotonic_ms() + timeout_ms;
  for (;;) {
    // Both in one go: one shell, one answer for each.
    const std::string state =
        run(std::string("xprop -root _NET_ACTIVE_WINDOW; xwininfo -id ") + id + " | grep 'Map State'");
    if (state.find(active) != std::string::npos && state.find("IsViewable") != std::string::npos) return true;
    if (monotonic_ms() >= end) return false;
    sleep_ms(20);
  }
}

bool XSession::manager_caught_up() const {
  // An unmapped window's move goes to the manager as a request, which it
  // carries out from its event loop after what came before it.
  Probe probe(display());
  if (!probe.ok()) return false;
  probe.move_to(1, 0);
  for (long long end = monotonic_ms() + patience_ms; monotonic_ms() < end; sleep_ms(5))
    if (probe.x() == 1) return true;
  return false;
}

GameProcess::GameProcess(const XSession& x, const GameFolder& game,
                         const std::vector<std::pair<std::string, std::string>>& environment,
                         const std::vector<std::string>& arguments, const std::string& error_path) {
  const std::string display = x.display();
  pid_ = fork();
  if (pid_ != 0) return;
  // The folder changes before error_path is opened, so a relative error_path lands in the game
  // folder.
  if (chdir(game.path().c_str()) != 0) _exit(127);
  const int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(null, 1);
  if (!error_path.empty()) {
    // The descriptor opened here closes at exec, while its copy on 2 stays open for the game.
    const int error = open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (error >= 0) dup2(error, 2);
  }
  setenv("DISPLAY", display.c_str(), 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  // In sanitizer builds: leaks of system libraries are not the game's.
  setenv("LSAN_OPTIONS", "print_suppressions=0:suppressions=" VELMORA_SOURCE_DIR "/tests/support/desktop-lsan.supp", 1);
  // Set last and overwriting, so the caller's values win over DISPLAY, LC_ALL and LSAN_OPTIONS
  // above.
  for (const auto& [variable, value] : environment) setenv(variable.c_str(), value.c_str(), 1);
  (void)arguments;
#ifdef VELMORA_GAME
  std::vector<char*> argv = {const_cast<char*>(VELMORA_GAME)};
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(VELMORA_GAME, argv.data());
#endif
  // Reached when the exec fails or no game is built in; _exit skips the exit handlers and stream
  // buffers copied from the test.
  _exit(127);
}

GameProcess::~GameProcess() {
  if (running()) kill_hard();
}

bool GameProcess::running() {
  // Once waitpid has reaped the copy its pid may be given to another process, so ended_ stops
  // further waits and signals.
  if (ended_ || pid_ <= 0) return false;
  if (waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
  return !ended_;
}

int GameProcess::wait_exit(int timeout_ms) {
  const long long end = monotonic_ms() + timeout_ms;
  while (running() && monotonic_ms() < end) sleep_ms(20);
  // ended_ tells a time-out from an end by signal; the return value is -1 for both.
  if (!ended_) return -1;
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

void GameProcess::kill_hard() {
  if (!running()) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, &status_, 0);
  ended_ = true;
}

bool GameProcess::ended_by(int signal, int timeout_ms) {
  // A copy that had already ended gives false, as the signal did not end it.
  if (!running()) return false;
  kill(pid_, signal);
  wait_exit(timeout_ms);
  // Returns ended_ and not the exit code, because a death by the signal itself makes wait_exit
  // return -1.
  return ended_;
}

FakeInput::FakeInput(const XSession& x) : calls_(x_calls()) {
  if (calls_) display_ = calls_->open_display(x.display().c_str());
}

FakeInput::~FakeInput() {
  if (display_) calls_->close_display(display_);
}

long long FakeInput::sync() {
  // The reply to a request after the fake events comes once the server has
  // processed them, and so sent their results to the windows.
  calls_->sync(display_, 0);
  return monotonic_us();
}

long long FakeInput::move(int screen_x, int screen_y) {
  // The calls from here on use calls_ and display_ unchecked, so ok() must have been true. The
  // first 0 is the screen's number, the last one the delay.
  calls_->fake_motion(display_, 0, screen_x, screen_y, 0);
  return sync();
}

long long FakeInput::click(int button) {
  calls_->fake_button(display_, static_cast<unsigned>(button), 1, 0);
  calls_->fake_button(display_, static_cast<unsigned>(button), 0, 0);
  // One round trip follows both events, so the time returned covers the release as well as the
  // press.
  return sync();
}

long long FakeInput::key(const char* keysym_name) {
  // The name becomes a keysym and then the key that carries it. No modifier is held, so a symbol
  // that needs Shift presses the bare key.
  const unsigned code = calls_->keysym_to_keycode(display_, calls_->string_to_keysym(keysym_name));
  calls_->fake_key(display_, code, 1, 0);
  calls_->fake_key(display_, code, 0, 0);
  return sync();
}

void FakeInput::pointer(int* screen_x, int* screen_y) {
  unsigned long root, child;
  // The query fills all of its outputs; those the caller does not ask for go into locals and are
  // dropped.
  int window_x, window_y;
  unsigned mask;
  *screen_x = *screen_y = -1;
  calls_->query_pointer(display_, calls_->root_window(display_), &root, &child, screen_x, screen_y, &window_x,
                        &window_y, &mask);
}
