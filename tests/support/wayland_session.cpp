/*
 * Starts a headless sway as the player in a new folder under /tmp, which serves as its home, its
 * runtime folder and the place of its config and log. The constructor polls that folder for the
 * two socket names, and every later command depends on them, because environment() hands them to
 * the programs that run() and start() launch. Input goes through a pipe to a pointer tool and
 * through an idle wtype, both added on request. The destructor ends the input tools first, then
 * the compositor, then removes the folder.
 */
#include "support/wayland_session.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/fixture.h"
#include "support/xsession.h"

namespace {

namespace fs = std::filesystem;

// The name goes into the shell line unquoted, so it has to be a plain word.
bool installed(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// The command line, through sh, in a child of its own process group.
pid_t spawn_shell(const std::string& command) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // The group's id is the child's pid, so kill(-pid) also reaches what the command starts in turn.
  setpgid(0, 0);
  // With exec the command takes the shell's place and keeps the pid returned to the caller.
  execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

}  // namespace

WaylandSession::WaylandSession() : player_(find_player()) {
  for (const char* tool : {"sway", "swaymsg", "grim", "wtype"})
    if (!installed(tool)) unavailable_ += std::string(unavailable_.empty() ? "" : ", ") + tool;
  if (!unavailable_.empty()) {
    unavailable_ = "not installed: " + unavailable_ + " (scripts/install-deps installs them from the Debian archive)";
    return;
  }
  if (!player_.reason.empty()) {
    unavailable_ = player_.reason;
    return;
  }
  char pattern[] = "/tmp/velmora-wayland-XXXXXX";
  // From here on a failure leaves unavailable_ empty and started_ false: the session could be had
  // but did not come up.
  if (!mkdtemp(pattern)) return;
  runtime_ = pattern;
  const std::string config = runtime_ + "/sway.conf";
  // Sway tiles every window; a floating desktop (GNOME's, KDE's) shows the
  // game's fixed-size window as it is. The pointer is drawn into the
  // output's pictures, so it hides once still.
  std::ofstream(config) << "output HEADLESS-1 resolution 1280x1024 position 0 0\n"
                           "seat * hide_cursor 100\n"
                           "default_border none\ndefault_floating_border none\n"
                           "for_window [title=\"velmora_avg_sys\"] floating enable\n";
  if (!player_.take(runtime_)) return;
  ::chmod(runtime_.c_str(), 0700);
  compositor_ =
      spawn_shell(player_.prefix() + "env -i PATH=/usr/bin:/bin HOME=" + runtime_ + " XDG_RUNTIME_DIR=" + runtime_ +
                  " WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 sway -c " + config + " >" +
                  runtime_ + "/sway.log 2>&1");
  // Up once its display socket and its command socket are there and it
  // answers on the latter.
  for (long long end = monotonic_ms() + patience_ms; monotonic_ms() < end && !started_; sleep_ms(50)) {
    std::error_code error;
    // A folder that cannot be opened gives an empty walk here, and the next round tries again.
    for (const auto& entry : fs::directory_iterator(runtime_, error)) {
      const std::string name = entry.path().filename().string();
      // The compositor keeps a lock file beside its socket: of wayland-1 and wayland-1.lock, the
      // first is the display.
      if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos) display_ = name;
      if (name.rfind("sway-ipc.", 0) == 0) ipc_socket_ = entry.path().string();
    }
    if (!display_.empty() && !ipc_socket_.empty()) {
      int status = -1;
      run("swaymsg -t get_outputs", &status);
      started_ = status == 0;
    }
  }
}

WaylandSession::~WaylandSession() {
  if (pointer_) pclose(pointer_);  // the end of its input ends the tool
  if (keyboard_ > 0) {
    kill(-keyboard_, SIGKILL);
    waitpid(keyboard_, nullptr, 0);
  }
  if (compositor_ > 0) {
    kill(-compositor_, SIGTERM);
    for (int i = 0; i < 200 && waitpid(compositor_, nullptr, WNOHANG) != compositor_; ++i) sleep_ms(10);
    // Sent even when the compositor was reaped in the wait of up to 2 s (200 times 10 ms), since
    // others of its group may outlive it.
    kill(-compositor_, SIGKILL);
    waitpid(compositor_, nullptr, WNOHANG);
  }
  if (!runtime_.empty()) {
    std::error_code error;
    fs::remove_all(runtime_, error);
  }
}

std::string WaylandSession::environment() const {
  return "env -i PATH=/usr/bin:/bin LC_ALL=C.UTF-8 HOME=" + runtime_ + " XDG_RUNTIME_DIR=" + runtime_ +
         " WAYLAND_DISPLAY=" + display_ + " SWAYSOCK=" + ipc_socket_ +
         " LSAN_OPTIONS=print_suppressions=0:suppressions=" VELMORA_SOURCE_DIR "/tests/support/desktop-lsan.supp";
}

std::string WaylandSession::run(const std::string& command, int* status) const {
  return shell_output(player_.prefix() + environment() + " sh -c '" + command + "' 2>/dev/null", status);
}

pid_t WaylandSession::start(const std::string& command) const {
  return spawn_shell(player_.prefix() + environment() + " " + command);
}

bool WaylandSession::add_input_devices() {
#ifdef WAYLAND_POINTER
  // The "e" closes this pipe in programs started later; a copy held there would keep the tool's
  // input open after pclose.
  if (!pointer_) pointer_ = popen((player_.prefix() + environment() + " " WAYLAND_POINTER " >/dev/null").c_str(), "we");
#endif
  if (!pointer_) return false;
  if (keyboard_ < 0) keyboard_ = start("wtype -s 600000");  // a keyboard that waits, pressing nothing
  // The capabilities are bits, pointer 1 and keyboard 2, so 3 means that the seat has both.
  for (long long end = monotonic_ms() + patience_ms; monotonic_ms() < end; sleep_ms(50))
    if (run("swaymsg -t get_seats").find("\"capabilities\": 3,") != std::string::npos) return true;
  return false;
}

void WaylandSession::pointer(const std::string& command) {
  if (!pointer_) return;
  // The tool is given the layout's size with a position: "move 640 512" goes out as "move 640 512
  // 1280 1024".
  const std::string line = command.rfind("move ", 0) == 0 ? command + " 1280 1024\n" : command + "\n";
  std::fputs(line.c_str(), pointer_);
  // A pipe's stream is fully buffered, so without the flush a command would wait for later ones.
  std::fflush(pointer_);
}
