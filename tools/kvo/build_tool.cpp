// kvo build SRC -o GAME: a playable game folder from a source folder.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>

#include "kvo.h"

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

}  // namespace

int kvo_build_main(const std::vector<std::string>& args) {
  if (args.size() != 3 || args[1] != "-o") {
    std::cerr << "usage: kvo build SRC -o GAME\n";
    return 2;
  }
  const std::string source = args[0], game_name = args[2];
  fs::path game = fs::absolute(game_name).lexically_normal();
  if (!game.has_filename()) game = game.parent_path();
  if (!is_source_folder(source)) {
    std::cerr << "kvo: error: " << source
              << " is no source folder: it has no scripts/ folder (see docs/authoring.md for the layout)\n";
    return 1;
  }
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
  // The checks after the build tell the faults of the sources too: each
  // line is told once.
  bool failed = false;
  std::set<std::string> told;
  const Tell tell = [&](const std::string& line) {
    if (!told.insert(line).second) return;
    std::cout << line << "\n";
    if (line.find(": error: ") != std::string::npos) failed = true;
  };
  auto put = [&](const std::string& name, const std::string& bytes) {
    if (!write_file(staging.path_of(name).string(), bytes))
      tell((fs::path(game_name) / name).string() + ": error: cannot write the file");
  };
  const std::string root = source_root(source);
  for (const SourceArchive& a : source_archives(source)) {
    std::vector<ArchiveInput> entries;
    std::string packed;
    if (gather_folder(a.folder, &entries, &problem, a.number, root) && build_archive(entries, &packed, &problem)) {
      put(archive_file_name(a.number), packed);
    } else {
      tell(a.folder + ": error: " + problem);
    }
  }
  for (const std::string& path : source_scripts(source)) {
    std::string text, built;
    if (const std::string fault = script_fault(root, path); !fault.empty()) {
      tell(fault);
    } else if (!read_file(path, archive_file_limit, &text, &problem, root)) {
      tell(path + ": error: cannot read the file");
    } else if (build_script(text, path, &built, &problem)) {
      put(fs::path(path).stem().string() + ".kvo", built);
    } else {
      tell(problem);
    }
  }
  // A game without settings opens full screen on its first run; a built
  // one starts in a window, as the demo does.
  if (!fs::exists(game / "SYS.kvo", ec)) {
    std::string settings;
    if (build_system_data({"window_mode=1"}, &settings, &problem)) put("SYS.kvo", settings);
  }
  lint_source_folder(source, tell);
  if (failed) {
    std::cerr << "kvo: the build has errors; nothing was written to " << game_name << "\n";
    return 1;
  }
  if (!staging.commit(&problem)) {
    std::cerr << "kvo: error: " << problem << "\n";
    return 1;
  }
  staging.keep_folders();
  return 0;
}
