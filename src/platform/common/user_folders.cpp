// The user's folders for a game folder that cannot be written.
#include "platform/common/user_folders.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

bool redirected;
std::string data_folder;     // saves and settings
std::string scratch_folder;  // the music piece
bool scratch_made_here;      // a folder of /tmp of this run's own, removed with what it holds at exit
pid_t scratch_owner;         // the process that chose the scratch folder: a forked copy leaves it

// The saves and the settings: SAVEnn.kvo, the quick slot QSAVE.kvo and
// SYS.kvo.
bool is_kept_file(const char* name) {
  if (strcasecmp(name, "SYS.kvo") == 0 || strcasecmp(name, "QSAVE.kvo") == 0) return true;
  return std::strlen(name) == 10 && strncasecmp(name, "SAVE", 4) == 0 && std::isdigit(static_cast<uint8_t>(name[4])) &&
         std::isdigit(static_cast<uint8_t>(name[5])) && strcasecmp(name + 6, ".kvo") == 0;
}

// The music piece, written for the run.
bool is_scratch_file(const char* name) { return strcasecmp(name, "play.mp3") == 0; }

// The game folder's name in the user's folders.
std::string game_name(const std::string& real_path) {
  // The result becomes part of a folder name on disk: a change to the hash or to its folding would
  // leave existing saves under the old name.
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  // The cast keeps bytes above 127 from being sign-extended into the upper bits where char is
  // signed.
  for (const char c : real_path) hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  // For the root folder "/" nothing follows the last slash, so the fixed name below is used
  // instead.
  std::string base = real_path.substr(real_path.rfind('/') + 1);
  if (base.empty()) base = "game";
  char tail[16];
  std::snprintf(tail, sizeof tail, "-%08x", static_cast<unsigned>(hash ^ (hash >> 32)));
  return base + tail;
}

// The folders checked by own_folder, and what each came to.
std::map<std::string, std::string> checked_folders;

std::string data_home() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return xdg;  // a relative value is to be ignored
  const std::string home = home_folder();
  return home.empty() ? "" : home + "/.local/share";
}

// At the exit of the process that chose it: the folder of /tmp made for the
// run goes with whatever the run left in it (the music piece, when the run
// stopped without the shut-down); the runtime folder's goes when empty.
void remove_scratch_folder() {
  if (::getpid() != scratch_owner || scratch_folder.empty()) return;
  if (scratch_made_here) {
    if (DIR* folder = ::opendir(scratch_folder.c_str())) {
      while (const dirent* entry = ::readdir(folder))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
          ::unlinkat(::dirfd(folder), entry->d_name, 0);
      ::closedir(folder);
    }
  }
  ::rmdir(scratch_folder.c_str());
}

std::string make_scratch_folder(const std::string& game) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/' && is_private_folder(runtime)) {
    const std::string folder = std::string(runtime) + "/velmora-" + game;
    // The name is the same on every run, so a folder left from an earlier one is accepted, but
    // only after its owner and mode are checked.
    if ((::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) && is_private_folder(folder)) return folder;
  }
  std::string pattern = "/tmp/velmora-" + game + "-XXXXXX";
  // mkdtemp replaces the six X in place, so pattern then holds the name of the folder made.
  if (!::mkdtemp(pattern.data())) return "";
  scratch_made_here = true;
  return pattern;
}

// The folder a redirected name is written in: saves and settings to the
// data folder, the rest to the scratch folder.
std::string user_write_folder(const char* name) { return is_kept_file(name) ? data_folder : scratch_folder; }

}  // namespace

bool make_folders(const std::string& path) {
  // The search starts at 1 to skip a leading slash: "/a/b" makes "/a", then, with no slash left,
  // the whole path.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  // EEXIST also comes back for a plain file, so the end of the path must still prove to be a
  // folder.
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string home_folder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  const passwd* user = ::getpwuid(::geteuid());
  return user && user->pw_dir ? user->pw_dir : "";
}

std::string game_folder_name() {
  char real[PATH_MAX];
  return game_name(::realpath(".", real) ? real : "/");
}

std::string game_data_folder() {
  const std::string home = data_home();
  return home.empty() ? "" : home + "/velmora/" + game_folder_name();
}

std::string own_folder(const std::string& path) {
  const auto known = checked_folders.find(path);
  if (known != checked_folders.end()) return known->second;
  std::string folder = path;
  if (!make_folders(path) || !is_private_folder(path)) {
    std::string pattern = "/tmp/velmora-" + game_folder_name() + "-XXXXXX";
    folder = ::mkdtemp(pattern.data()) ? pattern : "";
    std::fprintf(stderr,
                 "velmora: the folder %s is not the player's own (another user's, open to others' writes, "
                 "or not a folder): the player's files go to %s for this run\n",
                 path.c_str(), folder.empty() ? "no folder" : folder.c_str());
  }
  checked_folders[path] = folder;
  return folder;
}

bool choose_user_folders(std::string* message) {
  if (::access(".", W_OK) == 0) return false;
  char real[PATH_MAX];
  if (!::realpath(".", real)) return false;
  const std::string game = game_name(real);
  redirected = true;
  const std::string home = data_home();
  data_folder = home.empty() ? "" : home + "/velmora/" + game;
  if (!data_folder.empty() && make_folders(data_folder)) data_folder = own_folder(data_folder);
  if (data_folder.empty() || !make_folders(data_folder)) {
    *message = std::string("the game folder ") + real + " cannot be written, nor can " +
               (data_folder.empty() ? std::string("the user's data folder") : data_folder) +
               ": saves and settings are not kept";
    data_folder = "/nonexistent";
  } else {
    *message = std::string("the game folder ") + real + " cannot be written: saves and settings go to " + data_folder;
  }
  scratch_folder = make_scratch_folder(game);
  if (scratch_folder.empty()) {
    scratch_folder = "/nonexistent";
  } else {
    scratch_owner = ::getpid();
    std::atexit(remove_scratch_folder);
  }
  return true;
}

bool is_player_file(const char* name) { return is_kept_file(name) || is_scratch_file(name); }

std::string user_write_path(const char* name) {
  if (!redirected || !is_player_file(name)) return name;
  return user_write_folder(name) + "/" + name;
}

std::string user_read_path(const char* name) {
  if (!redirected || !is_player_file(name)) return name;
  // The player's copy, once there is one, is the only one read: the game
  // folder's copy (a game may ship its settings, even saves) is read only
  // until the player has a file of that name, whatever its age.
  const std::string copy = user_write_path(name);
  struct stat mine;
  return ::lstat(copy.c_str(), &mine) != 0 && errno == ENOENT ? name : copy;
}

// A directory of this user's that no one else may write to.
bool is_private_folder(const std::string& path) {
  // lstat does not follow a symbolic link, so a link at this path fails the directory test even
  // when it points to a suitable folder.
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
