/*
 * Chooses the user the game runs as and prepares commands and files for that user. When
 * find_player finds no usable one it sets reason and leaves as_other false, so callers must check
 * reason first: prefix() is then empty and take() succeeds without changing anything.
 */
#include "support/player.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

Player find_player() {
  Player p;
  if (::geteuid() != 0) {
    p.uid = ::geteuid();
    p.gid = ::getegid();
    return p;
  }
  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody) {
    p.reason = "running as root without a `nobody` user to run the game as";
    return p;
  }
  if (std::system("command -v setpriv >/dev/null") != 0) {
    p.reason = "running as root without setpriv to run the game as `nobody`";
    return p;
  }
  p.as_other = true;
  p.uid = nobody->pw_uid;
  p.gid = nobody->pw_gid;
  return p;
}

std::string Player::prefix() const {
  if (!as_other) return "";
  return "setpriv --reuid=" + std::to_string(uid) + " --regid=" + std::to_string(gid) + " --clear-groups ";
}

bool Player::take(const std::string& path) const {
  if (!as_other) return true;
  namespace fs = std::filesystem;
  // lchown changes a symbolic link itself, not the file it points to.
  if (::lchown(path.c_str(), uid, gid) != 0) return false;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(path, error))
    if (::lchown(entry.path().c_str(), uid, gid) != 0) return false;
  return !error;
}
