// kvo lint: the files and folders it is given, each checked as what its
// name says it is, messages with their line and column.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>

#include "kvo.h"
#include "platform/common/encoding.h"
#include "platform/platform.h"

namespace {

// Line and column (1-based, columns in characters) of CP932 positions. It
// reads on from the character where the last position asked for stood, so
// positions asked in the order of the text read it once.
class Cp932Position {
 public:
  explicit Cp932Position(const std::string& text) : text_(text) {}

  void find(size_t offset, int* line, int* column) {
    if (offset < read_) {  // an earlier position: from the start
      read_ = 0;
      line_ = 1;
      column_ = 1;
    }
    while (read_ < offset && read_ < text_.size()) {
      const uint8_t c = static_cast<uint8_t>(text_[read_]);
      if (c == '\n') {
        ++line_;
        column_ = 1;
        ++read_;
        continue;
      }
      if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
        if (read_ + 1 >= offset) break;  // offset is this character's second byte
        ++read_;
      }
      ++read_;
      ++column_;
    }
    *line = line_;
    *column = read_ < offset && read_ < text_.size() ? column_ + 1 : column_;
  }

 private:
  const std::string& text_;
  size_t read_ = 0;  // the start of a character (or the end of the text)
  int line_ = 1, column_ = 1;
};

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::vector<std::string> lint_text(const std::string& name, const std::string& content, bool built,
                                   const FileCheck& exists, const KeyCheck& keys, EntryNames entry_names) {
  std::string cp932;
  // A line of the source that the game cannot show is one error, and the
  // rest of the script is checked as usual.
  std::vector<SourceFault> told;
  if (built) {
    cp932 = unscramble_script(content);
  } else if (!convert_source(content, name, &cp932, &told)) {
    std::vector<std::string> lines;
    for (const SourceFault& t : told) lines.push_back(t.message);
    return lines;
  }
  const auto faults = static_cast<std::ptrdiff_t>(told.size());
  Cp932Position position(cp932);
  for (const LintMessage& m : lint_script(cp932, exists, keys, entry_names)) {
    int line, column;
    position.find(m.offset, &line, &column);
    told.push_back({line, column,
                    name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
                        (m.error ? "error: " : "warning: ") + m.text});
  }
  // In the order of the text; at one place the line's fault first.
  std::inplace_merge(told.begin(), told.begin() + faults, told.end(), [](const SourceFault& a, const SourceFault& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  std::vector<std::string> lines;
  lines.reserve(told.size());
  for (SourceFault& t : told) lines.push_back(std::move(t.message));
  return lines;
}

namespace {

namespace fs = std::filesystem;

// Whether the game's folder holds a file: as a built file, or as a source of
// the same name beside it; both are looked up as the engine opens its
// scripts.
FileCheck file_check(const fs::path& folder) {
  return [folder](const std::string& file) {
    char found[4096];
    if (plat_game_file_path(folder.c_str(), file.c_str(), found, sizeof found)) return true;
    size_t leaf = 0;  // where the last part of the CP932 name starts
    for (size_t i = 0; i < file.size(); ++i) {
      const uint8_t c = static_cast<uint8_t>(file[i]);
      if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) ++i;
      else if (c == '/' || c == '\\') leaf = i + 1;
    }
    const std::string stem = ends_with(file, ".kvo") ? file.substr(0, file.size() - 4) : file;
    std::string dir = folder.string();
    if (leaf > 0) {
      if (!plat_game_file_path(folder.c_str(), file.substr(0, leaf - 1).c_str(), found, sizeof found)) return false;
      dir = found;
    }
    const std::string leaf_stem = stem.substr(std::min(leaf, stem.size()));
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
      const std::string s = entry.path().stem().string();
      if ((s == leaf_stem || s == cp932_to_utf8(leaf_stem)) && entry.is_regular_file(ec) &&
          plat_game_file_path(folder.c_str(), (stem + entry.path().extension().string()).c_str(), found, sizeof found))
        return true;
    }
    return false;
  };
}

// The keys of a folder's archives, read once per folder.
struct FolderArchives {
  bool any = false;
  bool present[100] = {};
  // Present, but what it holds is not known (a source folder that cannot
  // be packed, which is told already): its entries are not checked.
  bool unknown[100] = {};
  std::set<int> keys[100];
};

const FolderArchives& archives_of(const fs::path& folder) {
  static std::map<std::string, FolderArchives> cache;
  const auto [at, fresh] = cache.try_emplace(folder.string());
  FolderArchives& a = at->second;
  if (!fresh) return a;
  for (int n = 0; n < 100; ++n) {
    char found[4096];
    std::string bytes, error;
    if (!plat_game_file_path(folder.c_str(), archive_file_name(n).c_str(), found, sizeof found) ||
        !read_file(found, archive_file_limit, &bytes, &error))
      continue;
    a.any = a.present[n] = true;
    for (const ArchiveEntry& e : read_archive(bytes)) a.keys[n].insert(e.key);
  }
  return a;
}

// Pictures, music and sounds are checked only in a folder that holds
// archives: a script checked on its own is not a game yet.
KeyCheck keys_of(const FolderArchives& a);
KeyCheck key_check(const fs::path& folder) { return keys_of(archives_of(folder)); }

// What a game file is, by its name.
enum FileKind { script_file, archive_file, system_file, save_file };

FileKind kind_of(const std::string& leaf, int* archive) {
  auto upper = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  const std::string name = upper(leaf);
  if (name.size() == 6 && std::isdigit(static_cast<unsigned char>(name[0])) &&
      std::isdigit(static_cast<unsigned char>(name[1])) && name.substr(2) == ".KVO") {
    *archive = (name[0] - '0') * 10 + (name[1] - '0');
    return archive_file;
  }
  if (name == "SYS.KVO") return system_file;
  if (name.rfind("SAVE", 0) == 0 && ends_with(name, ".KVO")) return save_file;
  if (name == "QSAVE.KVO") return save_file;  // the quick slot
  return script_file;
}

// A name as a message shows it: each control byte as \xNN.
std::string shown(const std::string& name) {
  std::string out;
  for (const char c : name) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b != 0x7F) {
      out += c;
      continue;
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", b);
    out += hex;
  }
  return out;
}

KeyCheck keys_of(const FolderArchives& a) {
  if (!a.any) return {};
  return [&a](int archive, int key) {
    if (!a.present[archive]) return archive_missing;
    return a.unknown[archive] || a.keys[archive].count(key) ? key_held : key_missing;
  };
}

// The scripts the engine starts by name, which every game needs.
// They are named as the folder holds them: "" and ".kvo" in a game,
// "scripts/" and ".txt" in a source folder.
void check_game(const std::string& game, const FileCheck& exists, const std::string& folder,
                const std::string& extension, const Tell& tell) {
  if (!exists("s_00.kvo"))
    tell(game + ": error: " + folder + "s_00" + extension + ", the script the game starts with, is not in the folder");
  if (!exists("s2_00.kvo"))
    tell(game + ": error: " + folder + "s2_00" + extension +
         ", the script of the return to the title, is not in the folder");
}

}  // namespace

std::string script_fault(const std::string& root, const std::string& path) {
  const std::string stem = fs::path(path).stem().string();
  if (std::any_of(stem.begin(), stem.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
    return shown(path) + ": error: the name holds a control byte; a script's name is a file name of the game";
  int archive = 0;
  const std::string built = stem + ".kvo";
  switch (kind_of(built, &archive)) {
    case archive_file:
      return path + ": error: it would be built into " + built + ", the file of archive " + stem.substr(0, 2);
    case system_file:
      return path + ": error: it would be built into " + built + ", the system-data file";
    case save_file:
      return path + ": error: it would be built into " + built + ", a name of the save files (SAVE*.kvo)";
    case script_file:
      break;
  }
  std::string part;
  if (const std::string reason = link_fault(root, path, &part); !reason.empty()) return part + ": error: " + reason;
  return "";
}

void lint_source_folder(const std::string& dir, const Tell& tell) {
  FolderArchives archives;
  std::error_code ec;
  const std::string root = source_root(dir);
  for (const auto& entry : fs::directory_iterator(fs::path(dir) / "pictures", ec)) {
    const std::string name = entry.path().filename().string();
    const bool numbered = name.size() == 2 && std::isdigit(static_cast<unsigned char>(name[0])) &&
                          std::isdigit(static_cast<unsigned char>(name[1])) && name >= "02";
    if (!numbered) tell(entry.path().string() + ": warning: not a picture archive (pictures/NN, NN 02-99); not packed");
  }
  for (const SourceArchive& a : source_archives(dir)) {
    std::vector<ArchiveInput> entries;
    std::string packed, problem;
    if (!gather_folder(a.folder, &entries, &problem, a.number, root) || !build_archive(entries, &packed, &problem)) {
      tell(a.folder + ": error: " + problem);
      archives.any = archives.present[a.number] = archives.unknown[a.number] = true;
      continue;
    }
    for (const std::string& line : lint_archive(a.folder, a.number, packed)) tell(line);
    archives.any = archives.present[a.number] = true;
    for (const ArchiveInput& e : entries) archives.keys[a.number].insert(e.key);
  }
  const FileCheck exists = file_check(fs::path(dir) / "scripts");
  const KeyCheck keys = keys_of(archives);
  // A scripts folder that leads out of the source folder is told once, for
  // all its scripts.
  std::string part;
  const std::string scripts_fault = link_fault(root, (fs::path(dir) / "scripts").string(), &part);
  if (!scripts_fault.empty()) tell(part + ": error: " + scripts_fault);
  for (const std::string& path : scripts_fault.empty() ? source_scripts(dir) : std::vector<std::string>{}) {
    if (const std::string fault = script_fault(root, path); !fault.empty()) {
      tell(fault);
      continue;
    }
    std::string content, problem;
    if (!read_file(path, script_source_limit, &content, &problem, root)) {
      tell(path + ": error: " + problem);
      continue;
    }
    for (const std::string& line : lint_text(path, content, false, exists, keys, EntryNames::sources)) tell(line);
  }
  check_game(dir, exists, "scripts/", ".txt", tell);
}

int kvo_lint_main(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::cerr << "usage: kvo lint DIR | FILE...\n";
    return 2;
  }
  // A folder stands for its .kvo files, and is checked as a whole game; a
  // source folder is checked as the game it builds.
  std::vector<std::string> paths, games, sources;
  for (const std::string& arg : args) {
    std::error_code ec;
    if (!fs::is_directory(arg, ec)) {
      paths.push_back(arg);
      continue;
    }
    if (is_source_folder(arg)) {
      sources.push_back(arg);
      continue;
    }
    games.push_back(arg);
    std::vector<std::string> inside;
    for (const auto& entry : fs::directory_iterator(arg, ec))
      if (entry.is_regular_file(ec) && (entry.path().extension() == ".kvo" || entry.path().extension() == ".KVO"))
        inside.push_back((fs::path(arg) / entry.path().filename()).string());
    std::sort(inside.begin(), inside.end());
    paths.insert(paths.end(), inside.begin(), inside.end());
  }
  bool failed = false;
  auto tell = [&](const std::string& line) {
    std::cout << line << "\n";
    if (line.find(": error: ") != std::string::npos) failed = true;
  };
  for (const std::string& path : paths) {
    int archive = 0;
    const FileKind kind = kind_of(fs::path(path).filename().string(), &archive);
    const size_t limit = kind == archive_file      ? archive_file_limit
                         : ends_with(path, ".kvo") ? script_text_limit
                                                   : script_source_limit;
    std::string content, error;
    if (!read_file(path, limit, &content, &error)) {
      tell(path + ": error: " + error);
      continue;
    }
    const fs::path folder = fs::path(path).parent_path().empty() ? fs::path(".") : fs::path(path).parent_path();
    switch (kind) {
      case archive_file:
        for (const std::string& line : lint_archive(path, archive, content)) tell(line);
        break;
      case system_file:
        tell(path + ": note: the system-data file, not a script; not checked");
        break;
      case save_file:
        tell(path + ": note: a save file, not a script; not checked");
        break;
      case script_file:
        for (const std::string& line :
             lint_text(path, content, ends_with(path, ".kvo"), file_check(folder), key_check(folder)))
          tell(line);
        break;
    }
  }
  for (const std::string& game : games) check_game(game, file_check(game), "", ".kvo", tell);
  for (const std::string& source : sources) lint_source_folder(source, tell);
  return failed ? 1 : 0;
}
