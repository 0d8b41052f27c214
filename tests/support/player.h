// Test support: the unprivileged user a test runs the game as, where the
// test itself runs as root (root writes anywhere, and a compositor such as
// sway refuses to run as root).
#pragma once

#include <sys/types.h>

#include <string>

struct Player {
  bool as_other = false;  // root runs the game as `nobody`
  uid_t uid = 0;
  gid_t gid = 0;
  std::string reason;  // why no such player can be had ("" if one can)

  // What goes before a command to run it as the player: setpriv's command
  // line, or nothing when the test already runs as that user.
  std::string prefix() const;
  // Makes path (and everything below it) the player's.
  bool take(const std::string& path) const;
};

// This user when not root; as root, `nobody` through setpriv.
Player find_player();
