// Test support: a private X server (Xvfb, optionally with a window
// manager) and copies of the game running on it.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

class GameFolder;

// How long a real-window test waits for what must come (a window, a
// picture, an exit): the wait ends as soon as it comes, and the limit is
// far beyond what a loaded machine takes, short of the test's time-out.
constexpr int patience_ms = 15000;

class XSession {
 public:
  // Starts Xvfb with a desktop of that size on a free display number, and
  // openbox if asked; without `shared_memory` the server offers clients no
  // shared memory (as one on another machine cannot). The session is ok()
  // once the window manager has its configuration and its key bindings.
  explicit XSession(bool window_manager, int width = 1280, int height = 1024, bool shared_memory = true);
  // Ends the window manager and the server by their process ids.
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool ok() const { return display_number_ >= 0; }
  int width() const { return width_; }
  int height() const { return height_; }
  std::string display() const { return ":" + std::to_string(display_number_); }

  // Runs a shell command on this display (UTF-8 locale); returns its
  // standard output, and its exit status in *status.
  std::string run(const std::string& command, int* status = nullptr) const;
  // The id of the top-level window named exactly `name`, waiting up to
  // timeout_ms for it to appear; 0 if it does not.
  unsigned long find_window(const std::string& name, int timeout_ms) const;
  // Waits up to timeout_ms for no window of that name to be left.
  bool window_gone(const std::string& name, int timeout_ms) const;
  // Waits up to timeout_ms for the window manager to have given `window`
  // the focus (_NET_ACTIVE_WINDOW names it) with the window viewable.
  bool await_active(unsigned long window, int timeout_ms) const;
  // Waits until the window manager has handled everything the server
  // passed it before this call (a request of another client's, a client
  // message): it carries out the move of an unmapped window of the test's
  // own from its event loop, in turn. False if the move is not done within
  // patience_ms.
  bool manager_caught_up() const;

 private:
  class Probe;
  std::string window_tree() const;

  int width_, height_;
  int display_number_ = -1;
  pid_t server_ = -1;
  pid_t manager_ = -1;
};

// A copy of the game started in a game folder on an X session.
class GameProcess {
 public:
  // `environment`: variables set for the copy on top of the test's own;
  // `arguments`: its command line after the program's name; `error_path`:
  // a file its standard error goes to (else the test's own).
  GameProcess(const XSession& x, const GameFolder& game,
              const std::vector<std::pair<std::string, std::string>>& environment = {},
              const std::vector<std::string>& arguments = {}, const std::string& error_path = "");
  // Kills the copy if it still runs.
  ~GameProcess();
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // The exit code, or -1 if the copy did not end within timeout_ms (or was
  // ended by a signal).
  int wait_exit(int timeout_ms);
  void kill_hard();
  // Sends a signal; true if the copy then ends within timeout_ms.
  bool ended_by(int signal, int timeout_ms);

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  bool ended_ = false;
};

struct XCalls;

// Input as a device makes it (the XTest extension), sent from the test's own
// connection to the server. Each call returns, on the monotonic clock in
// microseconds, the moment the server had dealt its events out to the
// windows.
class FakeInput {
 public:
  explicit FakeInput(const XSession& x);
  ~FakeInput();
  FakeInput(const FakeInput&) = delete;
  FakeInput& operator=(const FakeInput&) = delete;

  bool ok() const { return display_ != nullptr; }
  long long move(int screen_x, int screen_y);  // the pointer to a screen position
  long long click(int button);                 // press and release
  long long key(const char* keysym_name);      // press and release, e.g. "space"
  // Where the pointer is now on the screen (a round trip to the server).
  void pointer(int* screen_x, int* screen_y);

 private:
  long long sync();

  void* display_ = nullptr;
  const XCalls* calls_ = nullptr;
};

// The n-th line (from 1) of a game's text log (--text-log FILE) once it is
// there, or "" if it does not come within patience_ms. The game writes a
// page's line when the page is complete, right before it waits for the
// click that turns it.
std::string logged_line(const std::string& path, size_t n);

// Milliseconds on a monotonic clock.
long long monotonic_ms();
long long monotonic_us();
void sleep_ms(int ms);
