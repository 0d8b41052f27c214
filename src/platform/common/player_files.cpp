// The player's own files and screenshots.
#include "platform/common/player_files.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/common/png_write.h"
#include "platform/common/user_folders.h"
#include "platform/platform.h"

std::string user_folder;
std::string screenshot_folder;

namespace {

std::string env_or(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && v[0] == '/' ? v : fallback;
}

}  // namespace

std::string default_screenshot_folder() {
  std::string pictures = home_folder() + "/Pictures";
  const std::string dirs = env_or("XDG_CONFIG_HOME", home_folder() + "/.config") + "/user-dirs.dirs";
  if (FILE* f = std::fopen(dirs.c_str(), "r")) {
    char line[1024];
    while (std::fgets(line, sizeof line, f)) {
      const char* key = "XDG_PICTURES_DIR=\"";
      if (std::strncmp(line, key, std::strlen(key)) != 0) continue;
      std::string value = line + std::strlen(key);
      const size_t end = value.find('"');
      if (end == std::string::npos) continue;
      value.erase(end);
      if (value.rfind("$HOME", 0) == 0) value = home_folder() + value.substr(5);
      if (!value.empty() && value[0] == '/') pictures = value;
    }
    std::fclose(f);
  }
  return pictures + "/velmora";
}

int plat_user_file_path(const char* name, char* path, size_t size) {
  if (user_folder.empty() || !make_folders(user_folder)) return 0;
  const int n = std::snprintf(path, size, "%s/%s", user_folder.c_str(), name);
  return n > 0 && static_cast<size_t>(n) < size ? 1 : 0;
}

int write_screenshot(const uint8_t* pixels, const std::string& stamp, char* name, size_t size) {
  if (screenshot_folder.empty() || !make_folders(screenshot_folder)) {
    std::fprintf(stderr, "velmora: no folder for screenshots\n");
    return 0;
  }
  std::string path = screenshot_folder + "/" + game_folder_name() + "-" + stamp + ".png";
  for (int n = 2; ::access(path.c_str(), F_OK) == 0; ++n)
    path = screenshot_folder + "/" + game_folder_name() + "-" + stamp + "-" + std::to_string(n) + ".png";
  if (!write_surface_png(path.c_str(), pixels)) {
    std::fprintf(stderr, "velmora: cannot write the screenshot %s\n", path.c_str());
    return 0;
  }
  std::fprintf(stderr, "velmora: screenshot saved to %s\n", path.c_str());
  if (size > 0) {
    std::string shown;
    for (const char c : path.substr(path.rfind('/') + 1)) shown += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    std::snprintf(name, size, "%s", shown.c_str());
  }
  return 1;
}
