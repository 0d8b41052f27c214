/*
 * Drives a replay through pipes: send() feeds it events, next_line() reads its text log, and
 * finish() closes the input and collects the exit status.
 */
#include "support/live_replay.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/fixture.h"

namespace {

std::vector<std::string> replay_args(const GameFolder& game, const std::string& out_dir,
                                     const std::vector<std::string>& extra) {
  std::vector<std::string> args = {VELMORA_REPLAY, "--game", game.path(), "--out", out_dir, "--events", "-",
                                   "--text-log",   "-",      "--timeout", "600000"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

}  // namespace

LiveReplay::LiveReplay(const GameFolder& game, const std::string& out_dir, const std::vector<std::string>& extra)
    : replay_(replay_args(game, out_dir, extra), true) {}

void LiveReplay::send(const std::string& events) {
  // Events are dropped silently once the input is closed; a partial write is reported as a
  // failure.
  if (replay_.input() >= 0 &&
      ::write(replay_.input(), events.data(), events.size()) != static_cast<ssize_t>(events.size()))
    ADD_FAILURE() << "the replay stopped reading its events";
}

std::string LiveReplay::next_line() { return replay_.next_line(); }

int LiveReplay::finish() {
  // The input is closed before waiting, because the replay may otherwise wait for events for ever.
  // A call after the replay has ended returns -1, which lets the destructor call this again.
  replay_.end_input();
  if (!replay_.running()) return -1;
  const int status = replay_.wait();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
