// kvo build SRC -o GAME: a playable game folder from a source folder;
// kvo package SRC -o OUT: a clean one for players, as a folder or an archive.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>

#include "kvo.h"
#include "platform/common/user_folders.h"

namespace fs = std::filesystem;

namespace {

// Flushes a folder's entries to the disk.
void flush_folder(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The build's files go to a new folder beside the game's, and into the
// game's only when the whole build is clean: a build with an error leaves
// the game's folder as it was, and makes none.
class Staging {
 public:
  // The folders on the way to game that are not there are made; false with
  // the reason in *error when one cannot be.
  bool begin(const fs::path& game, std::string* error) {
    game_ = game;
    for (fs::path p = game.parent_path(); !p.empty() && !fs::exists(p, ec_); p = p.parent_path()) {
      made_.insert(made_.begin(), p);
      if (p == p.parent_path()) break;
    }
    for (const fs::path& p : made_) {
      if (::mkdir(p.c_str(), 0777) != 0 && errno != EEXIST) return fail("cannot make " + p.string(), error);
    }
    std::string pattern = (game.parent_path() / (game.filename().string() + ".kvo-build-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return fail("cannot make a folder beside " + game.string(), error);
    // mkdtemp makes it for its owner alone; it becomes the game's folder,
    // made as any other folder is.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(pattern.c_str(), 0777 & ~mask);
    staging_ = pattern;
    return true;
  }
  fs::path path_of(const std::string& name) const { return staging_ / name; }

  // Puts every file built into the game's folder, each replacing its old
  // one; the folder is made, from the staging folder, where there was none.
  bool commit(std::string* error) {
    if (!fs::exists(game_, ec_) && ::rename(staging_.c_str(), game_.c_str()) == 0) {
      flush_folder(game_.parent_path());
      staging_.clear();
      return true;
    }
    if (::mkdir(game_.c_str(), 0777) != 0 && errno != EEXIST) return fail("cannot make " + game_.string(), error);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(staging_, ec_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      if (::rename((staging_ / name).c_str(), (game_ / name).c_str()) != 0)
        return fail("cannot put " + name + " into " + game_.string() + ": " + std::strerror(errno), error);
    }
    flush_folder(game_);
    return true;
  }

  // Renames the staging folder to the game's, which must not be there.
  bool commit_new(std::string* error) {
    if (::renameat2(AT_FDCWD, staging_.c_str(), AT_FDCWD, game_.c_str(), RENAME_NOREPLACE) != 0)
      return fail("cannot make " + game_.string() + ": " + std::strerror(errno), error);
    flush_folder(game_.parent_path());
    staging_.clear();
    return true;
  }

  // Takes away what the build made: the staging folder with its files and
  // the folders made on the way to it.
  ~Staging() {
    if (!staging_.empty()) fs::remove_all(staging_, ec_);
    if (committed_) return;
    for (auto p = made_.rbegin(); p != made_.rend(); ++p) ::rmdir(p->c_str());
  }
  void keep_folders() { committed_ = true; }

 private:
  bool fail(const std::string& why, std::string* error) {
    *error = why;
    return false;
  }

  fs::path game_, staging_;
  std::vector<fs::path> made_;
  bool committed_ = false;
  std::error_code ec_;
};

// What a build made and told.
struct Built {
  int scripts = 0, archives = 0, warnings = 0;
  std::set<std::string> files;  // the names of the files it made
};

// Builds the source folder into staging, shown under game_name in
// messages, and checks it. A package gets the settings a new game has
// (SYS.kvo with window_mode=1) and, given a folder, a desktop entry that
// plays it there; a build writes SYS.kvo only where `game` has none. False
// when anything was an error.
bool build_files(const std::string& source, const std::string& game_name, const fs::path& game, bool package,
                 const fs::path& folder, Staging& staging, Built* built) {
  bool failed = false;
  std::set<std::string> told;
  std::string problem;
  const Tell tell = [&](const std::string& line) {
    if (!told.insert(line).second) return;
    std::cout << line << "\n";
    if (line.find(": error: ") != std::string::npos) failed = true;
    if (line.find(": warning: ") != std::string::npos) ++built->warnings;
  };
  auto put = [&](const std::string& name, const std::string& bytes) {
    if (!write_file(staging.path_of(name).string(), bytes))
      tell((fs::path(game_name) / name).string() + ": error: cannot write the file");
    built->files.insert(name);
  };
  const std::string root = source_root(source);
  for (const SourceArchive& a : source_archives(source)) {
    std::vector<ArchiveInput> entries;
    std::string packed;
    if (gather_folder(a.folder, &entries, &problem, a.number, root) && build_archive(entries, &packed, &problem)) {
      put(archive_file_name(a.number), packed);
      ++built->archives;
    } else {
      tell(a.folder + ": error: " + problem);
    }
  }
  for (const std::string& path : source_scripts(source)) {
    std::string text, script;
    if (const std::string fault = script_fault(root, path); !fault.empty()) {
      tell(fault);
    } else if (!read_file(path, script_source_limit, &text, &problem, root)) {
      tell(path + ": error: " + problem);
    } else if (build_script(text, path, &script, &problem)) {
      put(fs::path(path).stem().string() + ".kvo", script);
      ++built->scripts;
    } else {
      tell(problem);
    }
  }
  // A game without settings opens full screen on its first run; a built
  // one starts in a window, as the demo does.
  std::error_code ec;
  if (package || !fs::exists(game / "SYS.kvo", ec)) {
    std::string settings;
    if (build_system_data({"window_mode=1"}, &settings, &problem)) put("SYS.kvo", settings);
  }
  GameIdentity identity;
  if (read_game_ini(source, root, &identity, tell) && identity.present) {
    put("game.ini", built_game_ini(identity));
    if (!identity.icon.empty()) put(game_icon_file, identity.icon_bytes);
  }
  if (package && !folder.empty()) put("game.desktop", desktop_entry(identity, folder.string()));
  lint_source_folder(source, tell);
  return !failed;
}

// The files of the game's folder that the build did not make and the game
// does not write itself (its saves, its settings, the music it plays).
std::vector<std::string> stale_files(const fs::path& game, const std::set<std::string>& made) {
  std::vector<std::string> stale;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(game, ec)) {
    const std::string name = entry.path().filename().string();
    if (made.count(name) || is_player_file(name.c_str())) continue;
    stale.push_back(name);
  }
  std::sort(stale.begin(), stale.end());
  return stale;
}

std::string summary(const char* what, const std::string& name, const Built& built) {
  auto count = [](int n, const char* one) { return std::to_string(n) + " " + one + (n == 1 ? "" : "s"); };
  return std::string("kvo: ") + what + " " + name + ": " + count(built.scripts, "script") + ", " +
         count(built.archives, "archive") + ", " + count(built.warnings, "warning");
}

bool is_source_or_say(const std::string& source) {
  if (is_source_folder(source)) return true;
  std::cerr << "kvo: error: " << source
            << " is no source folder: it has no scripts/ folder (see docs/authoring.md for the layout)\n";
  return false;
}

// Runs a program (found on the PATH) in folder dir with its output to
// standard error; true when it ends with 0.
bool run_program(const std::vector<std::string>& argv, const fs::path& dir) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, 2, 1);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = -1;
  const int failed = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    std::cerr << "kvo: error: cannot run " << argv[0] << ": " << std::strerror(failed) << "\n";
    return false;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::filesystem::path absolute_path(const std::string& name) {
  fs::path p = fs::absolute(name).lexically_normal();
  if (!p.has_filename()) p = p.parent_path();
  return p;
}

int kvo_build_main(const std::vector<std::string>& args) {
  if (args.size() != 3 || args[1] != "-o") {
    std::cerr << "usage: kvo build SRC -o GAME\n";
    return 2;
  }
  const std::string source = args[0], game_name = args[2];
  const fs::path game = absolute_path(game_name);
  if (!is_source_or_say(source)) return 1;
  std::error_code ec;
  if (fs::exists(game, ec) && !fs::is_directory(game, ec)) {
    std::cerr << "kvo: error: cannot make " << game_name << ": it is there and is not a folder\n";
    return 1;
  }
  Staging staging;
  std::string problem;
  if (!staging.begin(game, &problem)) {
    std::cerr << "kvo: error: " << problem << "\n";
    return 1;
  }
  Built built;
  if (!build_files(source, game_name, game, false, game, staging, &built)) {
    std::cerr << "kvo: the build has errors; nothing was written to " << game_name << "\n";
    return 1;
  }
  if (!staging.commit(&problem)) {
    std::cerr << "kvo: error: " << problem << "\n";
    return 1;
  }
  staging.keep_folders();
  const std::vector<std::string> stale = stale_files(game, built.files);
  if (!stale.empty()) {
    std::string names;
    for (size_t i = 0; i < stale.size() && i < 5; ++i) names += (i ? ", " : "") + stale[i];
    if (stale.size() > 5) names += ", ...";
    std::cout << "kvo: " << game_name << " holds " << stale.size() << (stale.size() == 1 ? " file" : " files")
              << " that no source makes any more (" << names
              << "); kvo package SRC -o NEW makes a game of only what the sources make\n";
  }
  std::cout << summary("built", game_name, built) << "\n";
  return 0;
}

namespace {

// The files of the browser build's page, which every web package holds.
const char* const web_page_files[] = {"index.html", "velmora.js", "velmora.wasm", "ipag.ttf", "ipag-LICENSE.txt"};

// The folder of the browser build's page: VELMORA_WEB_PAGE, else the one
// installed beside kvo (PREFIX/share/velmora/web), else the page of the
// browser build beside kvo's build tree (build-web/page); empty when none
// holds the page's files.
fs::path find_web_page() {
  std::vector<fs::path> candidates;
  if (const char* set = std::getenv("VELMORA_WEB_PAGE"); set && *set) {
    candidates.push_back(set);
  } else {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec).parent_path();
    candidates.push_back(self.parent_path() / "share" / "velmora" / "web");
    candidates.push_back(self.parent_path() / "build-web" / "page");
  }
  for (const fs::path& folder : candidates) {
    bool whole = true;
    std::error_code ec;
    for (const char* name : web_page_files) whole = whole && fs::is_regular_file(folder / name, ec);
    if (whole) return folder;
  }
  return {};
}

// The names of the files below folder, relative to it, in byte order.
std::vector<std::string> files_below(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file(ec)) names.push_back(fs::relative(it->path(), folder, ec).generic_string());
  std::sort(names.begin(), names.end());
  return names;
}

// kvo package --web SRC -o DIR: the game built into DIR/game, the page's
// files beside it, and DIR/game/files.txt listing the game's files for the
// page to fetch. DIR is a static site: any web host serves it as it is.
int package_web(const std::string& source, const std::string& out_name) {
  const fs::path out = absolute_path(out_name);
  if (!is_source_or_say(source)) return 1;
  const fs::path page = find_web_page();
  if (page.empty()) {
    std::cerr << "kvo: error: no browser build of the engine: make web builds one (build-web/page), "
                 "or VELMORA_WEB_PAGE names a folder holding it\n";
    return 1;
  }
  std::error_code ec;
  if (fs::exists(fs::symlink_status(out, ec))) {
    std::cerr << "kvo: error: " << out_name << " is there already; a package goes to a new place\n";
    return 1;
  }
  Staging site;
  std::string problem;
  if (!site.begin(out, &problem)) {
    std::cerr << "kvo: error: " << problem << "\n";
    return 1;
  }
  const fs::path game = site.path_of("game");
  Staging staging;
  if (!staging.begin(game, &problem)) {
    std::cerr << "kvo: error: " << problem << "\n";
    return 1;
  }
  Built built;
  // The page plays the game: a desktop entry has nothing to start there.
  if (!build_files(source, out_name, game, true, fs::path(), staging, &built)) {
    std::cerr << "kvo: the package has errors; nothing was written to " << out_name << "\n";
    return 1;
  }
  if (!staging.commit_new(&problem)) {
    std::cerr << "kvo: error: " << problem << "\n";
    return 1;
  }
  staging.keep_folders();
  std::string list;
  for (const std::string& name : files_below(game)) list += name + "\n";
  for (const char* name : web_page_files)
    if (!fs::copy_file(page / name, site.path_of(name), ec)) {
      std::cerr << "kvo: error: cannot copy " << (page / name).string() << ": " << ec.message() << "\n";
      return 1;
    }
  if (!write_file((game / "files.txt").string(), list)) {
    std::cerr << "kvo: error: cannot write the list of the game's files\n";
    return 1;
  }
  if (!site.commit_new(&problem)) {
    std::cerr << "kvo: error: " << problem << "\n";
    return 1;
  }
  site.keep_folders();
  std::cout << summary("packaged for the web", out_name, built) << "\n";
  return 0;
}

}  // namespace

int kvo_package_main(const std::vector<std::string>& args) {
  if (args.size() == 4 && args[0] == "--web" && args[2] == "-o") return package_web(args[1], args[3]);
  if (args.size() != 3 || args[1] != "-o") {
    std::cerr << "usage: kvo package [--web] SRC -o OUT\n";
    return 2;
  }
  const std::string source = args[0], out_name = args[2];
  const fs::path out = absolute_path(out_name);
  if (!is_source_or_say(source)) return 1;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(out, ec))) {
    std::cerr << "kvo: error: " << out_name << " is there already; a package goes to a new place\n";
    return 1;
  }
  // An archive holds one folder, named as the archive less its ending.
  const std::string file = out.filename().string();
  const bool tar = file.ends_with(".tar.gz"), zip = file.ends_with(".zip");
  const std::string stem = tar ? file.substr(0, file.size() - 7) : zip ? file.substr(0, file.size() - 4) : file;
  if (stem.empty()) {
    std::cerr << "kvo: error: " << out_name << " names no game folder\n";
    return 1;
  }
  const fs::path folder = out.parent_path() / stem;
  // An archive's game is built in a folder of its own beside it, and packed
  // from there.
  Staging outer;
  std::string problem;
  fs::path game = out;
  if (tar || zip) {
    if (!outer.begin(out, &problem)) {
      std::cerr << "kvo: error: " << problem << "\n";
      return 1;
    }
    game = outer.path_of(stem);
  }
  Staging staging;
  if (!staging.begin(game, &problem)) {
    std::cerr << "kvo: error: " << problem << "\n";
    return 1;
  }
  Built built;
  if (!build_files(source, out_name, game, true, folder, staging, &built)) {
    std::cerr << "kvo: the package has errors; nothing was written to " << out_name << "\n";
    return 1;
  }
  if (!staging.commit_new(&problem)) {
    std::cerr << "kvo: error: " << problem << "\n";
    return 1;
  }
  staging.keep_folders();
  if (tar || zip) {
    const fs::path packed = outer.path_of(file);
    const bool ok = tar ? run_program({"tar", "-czf", packed.string(), "--", stem}, game.parent_path())
                        : run_program({"zip", "-q", "-r", "-X", packed.string(), "./" + stem}, game.parent_path());
    if (!ok) {
      std::cerr << "kvo: error: cannot pack " << out_name << "\n";
      return 1;
    }
    if (::renameat2(AT_FDCWD, packed.c_str(), AT_FDCWD, out.c_str(), RENAME_NOREPLACE) != 0) {
      std::cerr << "kvo: error: cannot put " << out_name << " in place: " << std::strerror(errno) << "\n";
      return 1;
    }
    flush_folder(out.parent_path());
    outer.keep_folders();
  }
  std::cout << summary("packaged", out_name, built) << "\n";
  return 0;
}
