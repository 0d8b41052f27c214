// A game's source folder: where its scripts, pictures, music and sounds are.
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "kvo.h"

namespace fs = std::filesystem;

namespace {

// Maps the fixed layout of a source folder to lists of scripts and numbered archives, and tells
// whether a path really lies inside that folder. The containment checks compare resolved paths as
// text: source_root gives the root that lies_inside and link_fault expect, and opened_place gives
// the path of a file already open. A missing folder yields an empty list, not an error.
std::vector<std::string> files_of(const fs::path& dir, const std::string& extension) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.is_regular_file(ec) && entry.path().extension() == extension) files.push_back(entry.path().string());
  // Directory iteration has no defined order; sorting makes the result the same on each run.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

bool is_source_folder(const std::string& dir) {
  std::error_code ec;
  return fs::is_directory(fs::path(dir) / "scripts", ec);
}

std::vector<std::string> source_scripts(const std::string& dir) { return files_of(fs::path(dir) / "scripts", ".txt"); }

namespace {

// The place path resolves to through every link; empty when it does not
// resolve (it is missing, or a link leads nowhere).
std::string resolved(const std::string& path) {
  char real[PATH_MAX];
  return ::realpath(path.c_str(), real) ? real : "";
}

}  // namespace

std::string source_root(const std::string& dir) { return resolved(dir); }

bool lies_inside(const std::string& root, const std::string& place) {
  // A shared prefix is not enough: with root /a/src, the place /a/src2 passes this line but fails
  // the next, where the character after the prefix is '2' and not '/'. A root of "/" already ends
  // in the separator.
  if (root.empty() || place.compare(0, root.size(), root) != 0) return false;
  return place.size() == root.size() || root.back() == '/' || place[root.size()] == '/';
}

std::string opened_place(int fd, const std::string& path) {
  char link[64], place[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, place, sizeof place);
  // readlink adds no terminating zero, so n sets the length; a result that fills the buffer may be
  // cut short and is not used.
  if (n > 0 && static_cast<size_t>(n) < sizeof place && place[0] == '/') return std::string(place, n);
  return resolved(path);
}

std::string link_fault(const std::string& root, const std::string& path, std::string* part) {
  // The way from the source folder to path, nearest the folder first: path
  // and its parents up to the one that is the folder itself.
  std::vector<fs::path> way;
  // The has_relative_path test ends the climb at "/", which is its own parent.
  for (fs::path p = fs::path(path).lexically_normal(); !p.empty() && p.has_relative_path(); p = p.parent_path()) {
    if (!p.has_filename()) continue;  // "dir/" stands for dir
    if (resolved(p.string()) == root) break;
    way.insert(way.begin(), p);
  }
  for (const fs::path& step : way) {
    const std::string place = resolved(step.string());
    // A step that does not resolve is passed over here, not reported as leading outside.
    if (!place.empty() && !lies_inside(root, place)) {
      *part = step.string();
      return "a symbolic link leading out of the source folder, to " + place + "; not read";
    }
  }
  return "";
}

std::vector<SourceArchive> source_archives(const std::string& dir) {
  std::vector<SourceArchive> archives;
  std::error_code ec;
  const fs::path root(dir);
  if (fs::is_directory(root / "music", ec)) archives.push_back({0, (root / "music").string()});
  if (fs::is_directory(root / "sounds", ec)) archives.push_back({1, (root / "sounds").string()});
  for (const auto& entry : fs::directory_iterator(root / "pictures", ec)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_directory(ec) || name.size() != 2 || !std::isdigit(static_cast<unsigned char>(name[0])) ||
        !std::isdigit(static_cast<unsigned char>(name[1])))
      continue;
    const int number = std::stoi(name);
    // Numbers 0 and 1 belong to music and sounds, so pictures/00 and pictures/01 are skipped.
    if (number >= 2) archives.push_back({number, entry.path().string()});
  }
  std::sort(archives.begin(), archives.end(),
            [](const SourceArchive& a, const SourceArchive& b) { return a.number < b.number; });
  return archives;
}

std::string source_entry_file(int archive, int key) {
  if (archive == 0) return "music/" + std::to_string(key) + ".mp3";
  if (archive == 1) return "sounds/" + std::to_string(key) + ".wav";
  char folder[16];
  // Two digits match the folder names source_archives accepts: archive 7, key 3 gives
  // pictures/07/3.png.
  std::snprintf(folder, sizeof folder, "pictures/%02d/", archive);
  return folder + std::to_string(key) + ".png";
}
