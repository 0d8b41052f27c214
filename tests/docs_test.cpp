// The author's documents: docs/authoring.md lists every command of the
// engine's table with its number of arguments, and the README's example of
// a new game runs as written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "commands/commands.h"
#include "support/fixture.h"

namespace {

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The number of arguments the reference gives a command: the integers its
// line reads (the first for EFFECT, the count for SELECT), 0 for a command
// that reads a label, a name or a page.
int documented_count(const CommandEntry& c) {
  switch (c.shape) {
    case ArgShape::ints:
      return c.int_count;
    case ArgShape::effect:
    case ArgShape::select:
      return 1;
    default:
      return 0;
  }
}

TEST(Docs, TheReferenceListsEveryCommandWithItsArgumentCount) {
  const std::string doc = read_text(std::string(VELMORA_SOURCE_DIR) + "/docs/authoring.md");
  const size_t table = doc.find("## Commands"), end = doc.find("\n## ", table + 1);
  ASSERT_NE(table, std::string::npos);
  const std::string section = doc.substr(table, end - table);
  int rows = 0;
  for (const CommandEntry& c : command_table) {
    const std::string row = "\n| `" + std::string(c.name) + "` | " + std::to_string(documented_count(c));
    EXPECT_NE(section.find(row), std::string::npos) << "no row " << row.substr(1);
  }
  for (size_t p = section.find("\n| `"); p != std::string::npos; p = section.find("\n| `", p + 1)) ++rows;
  EXPECT_EQ(rows, command_count) << "the table lists a command the engine does not know";
}

// The indented block after the README's "Start a game of your own", run
// line by line in a fresh folder where build/ is this build.
TEST(Docs, TheReadmesNewGameExampleRunsAsWritten) {
  const std::string readme = read_text(std::string(VELMORA_SOURCE_DIR) + "/README.md");
  const size_t intro = readme.find("Start a game of your own");
  ASSERT_NE(intro, std::string::npos);
  size_t p = readme.find("\n\n    ", intro);
  ASSERT_NE(p, std::string::npos);
  std::string script = "set -e\n";
  for (p += 2; readme.compare(p, 4, "    ") == 0;) {
    const size_t line_end = readme.find('\n', p);
    script += readme.substr(p + 4, line_end - p - 4) + "\n";
    p = line_end + 1;
  }
  GameFolder folder;
  const std::filesystem::path build = std::filesystem::path(KVO_TOOL).parent_path();
  std::filesystem::create_directory_symlink(build, folder.path() + "/build");
  std::ofstream(folder.path() + "/example.sh") << script;
  const int status = std::system(("cd '" + folder.path() + "' && bash example.sh > example.log 2>&1").c_str());
  EXPECT_EQ(status, 0) << script << read_text(folder.path() + "/example.log");
  EXPECT_TRUE(std::filesystem::exists(folder.path() + "/out/title.png")) << script;
}

}  // namespace
