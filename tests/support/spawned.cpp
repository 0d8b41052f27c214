/*
 * Runs a program with its output, and optionally its input, on pipes and reads that output line by
 * line. The constructor keeps the parent's pipe ends and the process id; wait() or the destructor
 * reaps the process.
 */
#include "support/spawned.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

std::string read_line(int fd, std::string* pending) {
  for (;;) {
    const size_t end = pending->find('\n');
    if (end != std::string::npos) {
      const std::string line = pending->substr(0, end);
      pending->erase(0, end + 1);
      return line;
    }
    pollfd p{fd, POLLIN, 0};
    // The 20 s limit each wait for more bytes, not the whole line; an unfinished line stays in
    // *pending.
    if (::poll(&p, 1, 20000) != 1) return "";
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return "";
    pending->append(buffer, static_cast<size_t>(n));
  }
}

Spawned::Spawned(const std::vector<std::string>& args, bool with_input) {
  int in[2] = {-1, -1}, out[2];
  if ((with_input && ::pipe(in) != 0) || ::pipe(out) != 0) return;
  std::vector<std::string> owned = args;
  std::vector<char*> argv;
  for (std::string& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (with_input) posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // Closed only after the dup2 actions have used them; a child still holding in[1] would never see
  // its own input end.
  for (int fd : {in[0], in[1], out[0], out[1]})
    if (fd >= 0) posix_spawn_file_actions_addclose(&actions, fd);
  if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The child's ends go, so that output_ can reach end of file once the program exits.
  if (with_input) ::close(in[0]);
  ::close(out[1]);
  input_ = in[1];
  output_ = out[0];
}

Spawned::~Spawned() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  end_input();
  if (output_ >= 0) ::close(output_);
}

void Spawned::end_input() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

int Spawned::wait() {
  if (pid_ <= 0) return -1;
  int status = -1;
  if (::waitpid(pid_, &status, 0) != pid_) status = -1;
  // A reaped id can be reused, so the destructor must not signal it.
  pid_ = -1;
  return status;
}
