// Where the player's preferences file is, and the names of the game's own
// part of it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/common/player_files.h"
#include "platform/common/user_folders.h"
#include "platform/platform.h"

// Settles where preferences live and gives the game that path only while its folder passes the
// ownership check. preferences_file is the shared state: the default function merely returns a
// candidate, and an empty value means no preferences are kept.
std::string preferences_file;

std::string default_preferences_file() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return std::string(config) + "/velmora/preferences.ini";
  const std::string home = home_folder();
  return home.empty() ? "" : home + "/.config/velmora/preferences.ini";
}

int plat_preferences_path(char* path, size_t size) {
  if (preferences_file.empty()) return 0;
  const std::string folder = preferences_file.substr(0, preferences_file.rfind('/'));
  static bool told;
  // The folder is made before it is checked, and both happen on every call; only the message is
  // limited to once.
  if (!folder.empty() && (!make_folders(folder) || !is_private_folder(folder))) {
    // Someone else's folder could swap the file under the game.
    if (!told)
      std::fprintf(stderr, "velmora: the folder %s is not the player's own: no preferences kept\n", folder.c_str());
    told = true;
    return 0;
  }
  // snprintf returns the length it needed, so n equal to size already means a cut path, which is
  // refused.
  const int n = std::snprintf(path, size, "%s", preferences_file.c_str());
  return n > 0 && static_cast<size_t>(n) < size ? 1 : 0;
}

int plat_game_names(char* bare, size_t bare_size, char* full, size_t full_size) {
  const std::string name = game_folder_name();
  if (name.empty()) return 0;
  // Only the part after the last dash goes: "a-b-c" gives "a-b" as the bare name.
  const size_t dash = name.rfind('-');
  const std::string plain = dash == std::string::npos ? name : name.substr(0, dash);
  const int a = std::snprintf(bare, bare_size, "%s", plain.c_str());
  const int b = std::snprintf(full, full_size, "%s", name.c_str());
  return a >= 0 && static_cast<size_t>(a) < bare_size && b >= 0 && static_cast<size_t>(b) < full_size ? 1 : 0;
}
