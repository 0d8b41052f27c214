// Test support: a private Wayland desktop, sway on its headless backend with
// the pixman renderer (no GPU), one 1280x1024 output, run as the test's
// player (sway refuses root); grim takes its screenshots, wtype types on
// its virtual keyboard, and wayland-pointer (a tool of the tests') moves and
// clicks a virtual pointer.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

#include "support/player.h"

class WaylandSession {
 public:
  WaylandSession();
  // Ends the compositor by its process id; removes its runtime folder.
  ~WaylandSession();
  WaylandSession(const WaylandSession&) = delete;
  WaylandSession& operator=(const WaylandSession&) = delete;

  // Why the session cannot be had at all: the compositor or its tools are
  // not installed, or no unprivileged player exists. "" otherwise.
  const std::string& unavailable() const { return unavailable_; }
  bool ok() const { return started_; }
  const Player& player() const { return player_; }
  const std::string& runtime_folder() const { return runtime_; }

  // The environment of a program on this desktop (the player's, with no X
  // display), as `env -i` arguments.
  std::string environment() const;
  // Runs a shell command as the player on this desktop; returns its standard
  // output, and its exit status in *status.
  std::string run(const std::string& command, int* status = nullptr) const;
  // Starts a program (a command line, as the player, on this desktop) in
  // the background; returns its process id.
  pid_t start(const std::string& command) const;

  // Gives the seat a virtual pointer and a virtual keyboard for the whole
  // session, before the game starts: a client binds a seat's pointer and
  // keyboard only as they appear, and the events a device sends before that
  // are lost. True once the seat has both. (Each `wtype` brings its own
  // keyboard for its keys; the one kept here only holds the seat's.)
  bool add_input_devices();
  // Sends the pointer a command: "move X Y" (in the 1280x1024 layout),
  // "press" or "release" (the left button).
  void pointer(const std::string& command);

 private:
  Player player_;
  std::string unavailable_;
  std::string runtime_;
  std::string display_;
  std::string ipc_socket_;
  pid_t compositor_ = -1;
  FILE* pointer_ = nullptr;
  pid_t keyboard_ = -1;
  bool started_ = false;
};
