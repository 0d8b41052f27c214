#include "support/live_replay.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/fixture.h"

extern char** environ;

LiveReplay::LiveReplay(const GameFolder& game, const std::string& out_dir, const std::vector<std::string>& extra) {
  int in[2], out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) return;
  std::vector<std::string> args = {VELMORA_REPLAY, "--game", game.path(), "--out", out_dir, "--events", "-",
                                   "--text-log",   "-",      "--timeout", "600000"};
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  if (::posix_spawn(&child_, argv[0], &actions, nullptr, argv.data(), environ) != 0) child_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  events_ = in[1];
  shown_ = out[0];
}

void LiveReplay::send(const std::string& events) {
  if (events_ >= 0 && ::write(events_, events.data(), events.size()) != static_cast<ssize_t>(events.size()))
    ADD_FAILURE() << "the replay stopped reading its events";
}

std::string LiveReplay::next_line() {
  for (;;) {
    const size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      const std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    pollfd p{shown_, POLLIN, 0};
    if (::poll(&p, 1, 20000) != 1) return "";
    char buffer[4096];
    const ssize_t n = ::read(shown_, buffer, sizeof buffer);
    if (n <= 0) return "";
    pending_.append(buffer, static_cast<size_t>(n));
  }
}

int LiveReplay::finish() {
  if (events_ >= 0) ::close(events_);
  events_ = -1;
  if (child_ <= 0) return -1;
  int status = 0;
  ::waitpid(child_, &status, 0);
  child_ = -1;
  ::close(shown_);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
