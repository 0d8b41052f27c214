// kvo build SRC -o GAME: a playable game folder from a source folder.
#include <filesystem>
#include <iostream>
#include <set>

#include "kvo.h"

namespace fs = std::filesystem;

int kvo_build_main(const std::vector<std::string>& args) {
  if (args.size() != 3 || args[1] != "-o") {
    std::cerr << "usage: kvo build SRC -o GAME\n";
    return 2;
  }
  const std::string source = args[0];
  const fs::path game(args[2]);
  if (!is_source_folder(source)) {
    std::cerr << "kvo: error: " << source
              << " is no source folder: it has no scripts/ folder (see docs/authoring.md for the layout)\n";
    return 1;
  }
  std::error_code ec;
  fs::create_directories(game, ec);
  if (ec) {
    std::cerr << "kvo: error: cannot make " << game.string() << ": " << ec.message() << "\n";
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
  auto put = [&](const fs::path& path, const std::string& bytes) {
    if (!write_file(path.string(), bytes)) tell(path.string() + ": error: cannot write the file");
  };
  for (const SourceArchive& a : source_archives(source)) {
    std::vector<ArchiveInput> entries;
    std::string packed, problem;
    if (gather_folder(a.folder, &entries, &problem) && build_archive(entries, &packed, &problem)) {
      put(game / archive_file_name(a.number), packed);
    } else {
      tell(a.folder + ": error: " + problem);
    }
  }
  for (const std::string& path : source_scripts(source)) {
    std::string text, built, problem;
    if (!read_file(path, &text)) {
      tell(path + ": error: cannot read the file");
    } else if (build_script(text, path, &built, &problem)) {
      put(game / (fs::path(path).stem().string() + ".kvo"), built);
    } else {
      tell(problem);
    }
  }
  // A game without settings opens full screen on its first run; a built
  // one starts in a window, as the demo does.
  if (!fs::exists(game / "SYS.kvo", ec)) {
    std::string settings, problem;
    if (build_system_data({"window_mode=1"}, &settings, &problem)) put(game / "SYS.kvo", settings);
  }
  lint_source_folder(source, tell);
  if (failed) {
    std::cerr << "kvo: " << game.string() << " was built with errors\n";
    return 1;
  }
  return 0;
}
