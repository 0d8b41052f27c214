#include "support/xsession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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
  for (int fd = 3; fd < 256; ++fd)
    if (fd != keep_fd) close(fd);
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  execvp(argv[0], const_cast<char* const*>(argv));
  _exit(127);
}

void end_process(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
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
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void sleep_ms(int ms) { usleep(static_cast<useconds_t>(ms) * 1000); }

XSession::XSession(bool window_manager, int width, int height) : width_(width), height_(height) {
  int fds[2];
  if (pipe(fds) != 0) return;
  const std::string fd_text = std::to_string(fds[1]);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // -displayfd: the server picks a free display number and reports it.
  const char* const argv[] = {"Xvfb",    "-displayfd", fd_text.c_str(), "-noreset", "-nolisten", "tcp",
                              "-screen", "0",          screen.c_str(),  nullptr};
  server_ = spawn(argv, "", fds[1]);
  close(fds[1]);
  std::string number;
  pollfd p = {fds[0], POLLIN, 0};
  char c;
  while (poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) return;
  display_number_ = std::atoi(number.c_str());
  if (!window_manager) return;
  const char* const wm[] = {"openbox", "--sm-disable", nullptr};
  manager_ = spawn(wm, display());
  // The manager is up once it has announced itself on the root window.
  for (long long end = monotonic_ms() + 10000; monotonic_ms() < end; sleep_ms(20))
    if (run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos) return;
  display_number_ = -1;
}

XSession::~XSession() {
  end_process(manager_);
  end_process(server_);
}

std::string XSession::run(const std::string& command, int* status) const {
  const std::string full = "DISPLAY=" + display() + " LC_ALL=C.UTF-8 " + command + " 2>/dev/null";
  std::string out;
  FILE* pipe = popen(full.c_str(), "r");
  if (!pipe) {
    if (status) *status = -1;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int code = pclose(pipe);
  if (status) *status = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
  return out;
}

namespace {

// The id on the line of the window tree that names `name` exactly.
unsigned long window_in_tree(const std::string& tree, const std::string& name) {
  std::istringstream lines(tree);
  std::string line;
  const std::string tag = " \"" + name + "\":";
  while (std::getline(lines, line)) {
    const size_t at = line.find(tag);
    if (at == std::string::npos) continue;
    const size_t id = line.find("0x");
    if (id != std::string::npos && id < at) return std::strtoul(line.c_str() + id, nullptr, 16);
  }
  return 0;
}

}  // namespace

// The window tree; it is read again when a window vanished during the walk.
std::string XSession::window_tree() const {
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
    if (monotonic_ms() >= end) return 0;
    sleep_ms(50);
  }
}

bool XSession::window_gone(const std::string& name, int timeout_ms) const {
  const long long end = monotonic_ms() + timeout_ms;
  for (;;) {
    const std::string tree = window_tree();
    if (!tree.empty() && !window_in_tree(tree, name)) return true;
    if (monotonic_ms() >= end) return false;
    sleep_ms(50);
  }
}

GameProcess::GameProcess(const XSession& x, const GameFolder& game,
                         const std::vector<std::pair<std::string, std::string>>& environment,
                         const std::vector<std::string>& arguments) {
  const std::string display = x.display();
  pid_ = fork();
  if (pid_ != 0) return;
  if (chdir(game.path().c_str()) != 0) _exit(127);
  const int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(null, 1);
  setenv("DISPLAY", display.c_str(), 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  // In sanitizer builds: leaks of system libraries are not the game's.
  setenv("LSAN_OPTIONS", "print_suppressions=0:suppressions=" VELMORA_SOURCE_DIR "/tests/support/desktop-lsan.supp", 1);
  for (const auto& [variable, value] : environment) setenv(variable.c_str(), value.c_str(), 1);
  (void)arguments;
#ifdef VELMORA_GAME
  std::vector<char*> argv = {const_cast<char*>(VELMORA_GAME)};
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(VELMORA_GAME, argv.data());
#endif
  _exit(127);
}

GameProcess::~GameProcess() {
  if (running()) kill_hard();
}

bool GameProcess::running() {
  if (ended_ || pid_ <= 0) return false;
  if (waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
  return !ended_;
}

int GameProcess::wait_exit(int timeout_ms) {
  const long long end = monotonic_ms() + timeout_ms;
  while (running() && monotonic_ms() < end) sleep_ms(20);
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
  if (!running()) return false;
  kill(pid_, signal);
  wait_exit(timeout_ms);
  return ended_;
}
