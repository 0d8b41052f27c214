// demogen: generates the demo game from the sources in demo/.
//   demogen --kvo KVO --source DIR --out DIR --work DIR
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "demogen.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  std::string kvo, source, out, work;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--kvo") kvo = argv[i + 1];
    if (option == "--source") source = argv[i + 1];
    if (option == "--out") out = argv[i + 1];
    if (option == "--work") work = argv[i + 1];
  }
  if (kvo.empty() || source.empty() || out.empty() || work.empty()) {
    std::cerr << "usage: demogen --kvo KVO --source DIR --out DIR --work DIR\n";
    return 2;
  }
  const int archives[] = {0, 1, 10, 11, 12, 13, 14, 20, 21, 30};
  std::error_code ec;
  fs::remove_all(work, ec);
  fs::create_directories(out);
  for (int a : archives) fs::create_directories(work + "/archives/" + std::to_string(a));
  if (!fonts_open()) {
    std::cerr << "demogen: no Japanese font found (fonts-ipafont-gothic)\n";
    return 1;
  }
  const std::string pictures = work + "/archives";
  draw_scenes(pictures);
  draw_people(pictures);
  draw_system_pictures(pictures);
  fonts_close();
  make_audio(pictures, work);
  for (int a : archives) {
    char name[16];
    std::snprintf(name, sizeof name, "%02d.kvo", a);
    run(kvo + " archive pack " + pictures + "/" + std::to_string(a) + " -o " + out + "/" + name);
  }
  // The demo starts in a window: a game without SYS.kvo takes the whole
  // screen on its first run.
  run(kvo + " sys write -o " + out + "/SYS.kvo window_mode=1");
  // The scripts last: s_00.kvo is the mark that the demo is complete.
  std::vector<fs::path> scripts;
  for (const auto& entry : fs::directory_iterator(source))
    if (entry.path().extension() == ".txt") scripts.push_back(entry.path());
  std::sort(scripts.begin(), scripts.end(), [](const fs::path& a, const fs::path& b) {
    return (a.stem() == "s_00") < (b.stem() == "s_00") || ((a.stem() == "s_00") == (b.stem() == "s_00") && a < b);
  });
  for (const fs::path& s : scripts)
    run(kvo + " script build " + s.string() + " -o " + out + "/" + s.stem().string() + ".kvo");
  return 0;
}
