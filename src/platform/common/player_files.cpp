// The player's own files and screenshots.
#include "platform/common/player_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "platform/common/png_write.h"
#include "platform/common/user_folders.h"
#include "platform/platform.h"

std::string user_folder;
std::string screenshot_folder;

namespace {

std::string user_folder_in_use;  // user_folder as checked, or a private stand-in

std::string env_or(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  // An unset, empty or relative value falls back, as the XDG rules accept only absolute paths.
  return v && v[0] == '/' ? v : fallback;
}

// The lines of the file path when it is a regular file (a FIFO, a device
// or a folder is no settings file, and is never waited on), at most
// `limit` bytes of it.
std::string small_file_text(const std::string& path, size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "";
  std::string text;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char chunk[4096];
    for (ssize_t n; text.size() < limit && (n = ::read(fd, chunk, sizeof chunk)) > 0;)
      text.append(chunk, static_cast<size_t>(n));
    if (text.size() > limit) text.resize(limit);
  }
  ::close(fd);
  return text;
}

// path with its "." and ".." parts and repeated slashes taken out, as
// written (no link is followed); "" for a path that is not absolute.
std::string normal_path(const std::string& path) {
  if (path.empty() || path[0] != '/') return "";
  std::vector<std::string> parts;
  for (size_t start = 1; start <= path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

}  // namespace

std::string default_screenshot_folder() {
  const std::string home = normal_path(home_folder());
  std::string pictures = home + "/Pictures";
  const std::string dirs = env_or("XDG_CONFIG_HOME", home_folder() + "/.config") + "/user-dirs.dirs";
  // The pictures folder the desktop names, when it lies inside the home
  // folder: the value is the user's, but a file of 64 KB is more than any
  // desktop writes.
  std::istringstream lines(small_file_text(dirs, 64 << 10));
  for (std::string line; std::getline(lines, line);) {
    const std::string key = "XDG_PICTURES_DIR=\"";
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    const size_t end = value.find('"');
    if (end == std::string::npos) continue;
    value.erase(end);
    if (value.rfind("$HOME", 0) == 0) value = home_folder() + value.substr(5);
    value = normal_path(value);
    if (home.size() > 1 && value.size() > home.size() && value.compare(0, home.size(), home) == 0 &&
        value[home.size()] == '/')
      pictures = value;
  }
  return pictures + "/velmora";
}

int plat_user_file_path(const char* name, char* path, size_t size) {
  if (user_folder.empty()) return 0;
  // A folder someone else may write to is no place for the player's files.
  user_folder_in_use = own_folder(user_folder);
  if (user_folder_in_use.empty()) return 0;
  const int n = std::snprintf(path, size, "%s/%s", user_folder_in_use.c_str(), name);
  return n > 0 && static_cast<size_t>(n) < size ? 1 : 0;
}

bool in_user_folder(const std::string& path) {
  const std::string& folder = user_folder_in_use;
  return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

int write_screenshot(const uint8_t* pixels, const std::string& stamp, char* name, size_t size) {
  if (screenshot_folder.empty() || !make_folders(screenshot_folder)) {
    std::fprintf(stderr, "velmora: no folder for screenshots\n");
    return 0;
  }
  std::vector<uint8_t> png;
  if (!surface_png(pixels, &png)) {
    std::fprintf(stderr, "velmora: cannot write a screenshot\n");
    return 0;
  }
  // A new file of a name no file has, a dangling link included: nothing
  // already there is written through or over.
  const std::string first = screenshot_folder + "/" + game_folder_name() + "-" + stamp;
  std::string path = first + ".png";
  int fd = -1;
  for (int n = 2; n < 1000; ++n) {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) break;
    path = first + "-" + std::to_string(n) + ".png";
  }
  bool ok = fd >= 0;
  for (size_t done = 0; ok && done < png.size();) {
    const ssize_t n = ::write(fd, png.data() + done, png.size() - done);
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  if (fd >= 0) ok = ::close(fd) == 0 && ok;
  if (!ok) {
    // A part of a picture is no screenshot.
    if (fd >= 0) ::unlink(path.c_str());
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
