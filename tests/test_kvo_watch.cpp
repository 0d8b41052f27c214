// kvo build --watch: the build, then a build after each change of the
// sources, one line a build, until SIGINT.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/fixture.h"
#include "support/spawned.h"

namespace {

namespace fs = std::filesystem;

// The lines up to the first build after which `done` holds: a busy machine
// may split one change's events over two builds.
std::string line_when(Spawned& watch, const std::function<bool(const std::string&)>& done) {
  for (std::string line; !(line = watch.next_line()).empty();)
    if (done(line)) return line;
  return "";
}

TEST(KvoWatch, RebuildsOnEachChangeOfTheSourcesAndEndsCleanOnSigint) {
  GameFolder folder;
  const std::string source = folder.path() + "/src", game = folder.path() + "/game";
  ASSERT_EQ(std::system(("'" + std::string(KVO_TOOL) + "' new '" + source + "' >/dev/null").c_str()), 0);
  Spawned watch({KVO_TOOL, "build", "--watch", source, "-o", game}, false);
  ASSERT_TRUE(watch.running());

  const std::string first = watch.next_line();
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first.find("error"), std::string::npos) << first;
  const std::string built = folder.read("game/s_00.kvo");
  ASSERT_FALSE(built.empty());

  // An edit in a subfolder: the built script follows it.
  const fs::path script = fs::path(source) / "scripts" / "s_00.txt";
  std::ofstream(script, std::ios::app) << "\n書き足した頁#A\n";
  const std::string second =
      line_when(watch, [&](const std::string&) { return folder.read("game/s_00.kvo") != built; });
  ASSERT_FALSE(second.empty()) << "no build after the edit";
  EXPECT_EQ(second.find("error"), std::string::npos) << second;
  const std::string rebuilt = folder.read("game/s_00.kvo");

  // A fault: one line with the error; the game stays as it was.
  const std::string good = folder.read("src/scripts/s_00.txt");
  std::ofstream(script, std::ios::app) << "終わらない頁\n";
  const std::string third =
      line_when(watch, [](const std::string& line) { return line.find("error") != std::string::npos; });
  ASSERT_FALSE(third.empty()) << "no line for the fault";
  EXPECT_EQ(folder.read("game/s_00.kvo"), rebuilt);

  // Mended, it builds clean again.
  std::ofstream(script, std::ios::trunc) << good;
  ASSERT_FALSE(
      line_when(watch, [](const std::string& line) { return line.find("error") == std::string::npos; }).empty())
      << "no clean build after the mend";

  // A folder made while the watch runs is watched too: a picture archive
  // made in it is built, then its picture put in that folder changes it.
  const fs::path pictures = fs::path(source) / "pictures";
  fs::create_directory(pictures / "21");
  const std::string made = line_when(watch, [&](const std::string&) { return fs::exists(fs::path(game) / "21.kvo"); });
  ASSERT_FALSE(made.empty()) << "no build for the new folder";
  const std::string empty_archive = folder.read("game/21.kvo");
  fs::copy_file(pictures / "11" / "1.png", pictures / "21" / "1.png");
  const std::string filled =
      line_when(watch, [&](const std::string&) { return folder.read("game/21.kvo") != empty_archive; });
  EXPECT_FALSE(filled.empty()) << "no build for a file in the new folder";

  ::kill(watch.pid(), SIGINT);
  const int status = watch.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
