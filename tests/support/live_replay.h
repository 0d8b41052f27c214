// Test support: velmora-replay reading its events from a pipe, so that a
// test can change the game's files between them.
#pragma once

#include <string>
#include <vector>

#include "support/spawned.h"

class GameFolder;

// velmora-replay reading its events from a pipe (--events -) and writing
// the text log to another (--text-log -): the test reads what the game
// showed, changes the game's files while the run waits for its next event,
// then sends that event.
class LiveReplay {
 public:
  LiveReplay(const GameFolder& game, const std::string& out_dir, const std::vector<std::string>& extra);
  ~LiveReplay() { finish(); }
  LiveReplay(const LiveReplay&) = delete;
  LiveReplay& operator=(const LiveReplay&) = delete;

  void send(const std::string& events);
  // The next line of the text log; empty if none came within the hang guard.
  std::string next_line();
  // Ends the events; the replay's exit status.
  int finish();

 private:
  Spawned replay_;
};
