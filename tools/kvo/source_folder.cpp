// A game's source folder: where its scripts, pictures, music and sounds are.
#include <algorithm>
#include <filesystem>

#include "kvo.h"

namespace fs = std::filesystem;

namespace {

// Takes only files directly in dir. A folder that cannot be opened gives an empty list, since the
// error goes to ec and the loop has nothing to visit. The iterator's order is unspecified, so the
// sort makes the result repeatable.
std::vector<std::string> files_of(const fs::path& dir, const std::string& extension) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.is_regular_file(ec) && entry.path().extension() == extension) files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

bool is_source_folder(const std::string& dir) {
  std::error_code ec;
  return fs::is_directory(fs::path(dir) / "scripts", ec);
}

std::vector<std::string> source_scripts(const std::string& dir) { return files_of(fs::path(dir) / "scripts", ".txt"); }

std::vector<SourceArchive> source_archives(const std::string& dir) {
  std::vector<SourceArchive> archives;
  std::error_code ec;
  const fs::path root(dir);
  if (fs::is_directory(root / "music", ec)) archives.push_back({0, (root / "music").string()});
  if (fs::is_directory(root / "sounds", ec)) archives.push_back({1, (root / "sounds").string()});
  for (const auto& entry : fs::directory_iterator(root / "pictures", ec)) {
    const std::string name = entry.path().filename().string();
    // Exactly two digits are accepted: "02" is, "2" and "002" are not. This also means that stoi
    // below gets a number it can convert.
    if (!entry.is_directory(ec) || name.size() != 2 || !std::isdigit(static_cast<unsigned char>(name[0])) ||
        !std::isdigit(static_cast<unsigned char>(name[1])))
      continue;
    const int number = std::stoi(name);
    // Numbers 0 and 1 belong to music and sounds, so picture folders "00" and "01" are left out.
    if (number >= 2) archives.push_back({number, entry.path().string()});
  }
  std::sort(archives.begin(), archives.end(),
            [](const SourceArchive& a, const SourceArchive& b) { return a.number < b.number; });
  return archives;
}
