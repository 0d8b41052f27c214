// The author's documents: docs/authoring.md lists every command of the
// engine's table with its number of arguments, and the README's example of
// a new game runs as written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "commands/commands.h"
#include "support/fixture.h"
#include "support/pictures.h"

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
int documented_count(const CommandRow& c) {
  if (c.kind_count > 0 && c.kinds[0] == ArgKind::effect) return 1;
  return c.kind_count;
}

TEST(Docs, TheReferenceListsEveryCommandWithItsArgumentCount) {
  const std::string doc = read_text(std::string(VELMORA_SOURCE_DIR) + "/docs/authoring.md");
  const size_t table = doc.find("## Commands"), end = doc.find("\n## ", table + 1);
  ASSERT_NE(table, std::string::npos);
  const std::string section = doc.substr(table, end - table);
  int rows = 0;
  for (const CommandRow& c : command_rows) {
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

namespace {

// The rectangles "(l, t)–(r, b)" written under a screen's heading of the
// reference, up to the next screen or section.
std::set<std::vector<long long>> documented_rectangles(const std::string& doc, const std::string& heading) {
  const size_t from = doc.find(heading), to = std::min(doc.find("\n\n**", from), doc.find("\n## ", from));
  const std::string text = doc.substr(from, to - from);
  std::set<std::vector<long long>> found;
  for (size_t p = text.find("\xE2\x80\x93("); p != std::string::npos; p = text.find("\xE2\x80\x93(", p + 1)) {
    const size_t open = text.rfind('(', p);  // "(l, t)–(r, b)"
    long long l, t, r, b;
    if (std::sscanf(text.c_str() + open, "(%lld, %lld)\xE2\x80\x93(%lld, %lld)", &l, &t, &r, &b) == 4)
      found.insert({l, t, r, b});
  }
  return found;
}

// The hit regions a state file shows, without the unused ones.
std::set<std::vector<long long>> engine_rectangles(const std::string& state) {
  const size_t from = state.find("\"hit_regions\""), to = state.find("]]", from);
  const std::string list = state.substr(from, to - from);
  std::vector<long long> numbers;
  for (size_t p = list.find('['); p < list.size();) {
    char* end = nullptr;
    const long long v = std::strtoll(list.c_str() + p, &end, 10);
    if (end != list.c_str() + p) {
      numbers.push_back(v);
      p = static_cast<size_t>(end - list.c_str());
    } else {
      ++p;
    }
  }
  std::set<std::vector<long long>> found;
  for (size_t i = 0; i + 3 < numbers.size(); i += 4)
    if (numbers[i] != 999) found.insert({numbers[i], numbers[i + 1], numbers[i + 2], numbers[i + 3]});
  return found;
}

TEST(Docs, TheScreensRectanglesAreTheEnginesHitRegions) {
  GameFolder source_parent, game;
  const std::string source = source_parent.path() + "/src", kvo = std::string("'") + KVO_TOOL + "'";
  ASSERT_EQ(std::system((kvo + " new '" + source + "' > /dev/null").c_str()), 0);
  ASSERT_EQ(std::system((kvo + " build '" + source + "' -o '" + game.path() + "' > /dev/null").c_str()), 0);
  const ReplayOutcome run = run_replay(game,
                                       "until title_screen_open 30000\nstate title.json\n"
                                       "click 90 318\nuntil message_waiting 30000\nstate page.json\n"
                                       "rclick 10 10\nrun 20\nstate menu.json\n"
                                       "click 600 305\nrun 50\nstate configuration.json\n");
  ASSERT_EQ(run.exit_code, 0) << run.error_output;
  const std::string doc = read_text(std::string(VELMORA_SOURCE_DIR) + "/docs/authoring.md");
  const struct {
    const char* heading;
    const char* state;
  } screens[] = {{"**Title**", "title.json"},
                 {"**Message window.**", "page.json"},
                 {"**System menu**", "menu.json"},
                 {"**Configuration**", "configuration.json"}};
  for (const auto& s : screens)
    EXPECT_EQ(documented_rectangles(doc, s.heading), engine_rectangles(run.output(s.state))) << s.heading;
}

// The reference's word on a character move: the window shows it as it
// runs, but the next page is drawn over the screen as it was, and only a
// CG_COPY brings the character where the move left it.
TEST(Docs, ACharacterMoveReachesTheNextPageOnlyThroughCgCopy) {
  GameFolder game;
  write_archive(game, 11, {{1, flat_bmp(800, 600, 0, 0, 200), "back"}});
  write_archive(game, 20,
                {{0, flat_bmp(100, 100, 255, 255, 255), "mask"}, {7, flat_bmp(100, 100, 200, 0, 0), "character"}});
  game.script("s_00.kvo",
              "#LOAD_BACK_CG 1 0\n#LOAD_CHAR1_CG 20 7 0 0 0\n#CG_COPY 0\n一#A\n"
              "#CHAR_CG_POS_X_MOVE 1 0 300 100\n二#A\n#CG_COPY 0\n三#A\n");
  const ReplayOutcome r = run_replay(game,
                                     "until message_waiting\nshot 1.png\nclick 700 300\n"
                                     "until message_waiting\nshot 2.png\nclick 700 300\n"
                                     "until message_waiting\nshot 3.png\n");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  // The scene above the message window, where the character stands.
  auto scene = [&](const char* shot) {
    RgbImage image = magick_read(r.out_dir + "/" + shot);
    image.rgb.resize(static_cast<size_t>(image.width) * 400 * 3);
    return image.rgb;
  };
  const std::vector<uint8_t> before = scene("1.png"), moved = scene("2.png"), shown = scene("3.png");
  ASSERT_EQ(before.size(), 800u * 400u * 3u);
  size_t red = 0;
  for (size_t i = 0; i < before.size(); i += 3) red += before[i] == 200 && before[i + 2] == 0;
  ASSERT_EQ(red, 100u * 100u) << "the character is not on the first page";
  EXPECT_TRUE(moved == before) << "the page after the move shows the moved character";
  EXPECT_FALSE(shown == moved) << "CG_COPY did not show the move";
  // After the CG_COPY the character stands where the move put it, x 300 to
  // 399, and nowhere else.
  size_t red_there = 0, red_elsewhere = 0;
  for (size_t i = 0; i + 2 < shown.size(); i += 3) {
    if (shown[i] != 200 || shown[i + 1] != 0 || shown[i + 2] != 0) continue;
    const size_t x = (i / 3) % 800;
    ++(x >= 300 && x < 400 ? red_there : red_elsewhere);
  }
  EXPECT_EQ(red_there, 100u * 100u) << "CG_COPY did not show the character where the move put it";
  EXPECT_EQ(red_elsewhere, 0u) << "the character is still shown where it was";
}

}  // namespace

namespace {

// The diagram of a screen: the shot darkened, each region in use outlined
// in its colour (region 0 red, region 1 green) with its right and bottom
// edges in, the unused ones (999) not drawn.
TEST(Docs, TheScreenDiagramOutlinesEachHitRegionInUse) {
  GameFolder folder;
  const std::string shot = folder.path() + "/shot.png", out = folder.path() + "/diagram.png";
  ASSERT_TRUE(magick("-size 800x600 xc:#c8c8c8 " + shot));
  folder.file("state.json",
              "{\n  \"hit_regions\": [[100, 100, 199, 149], [300, 400, 349, 429], [999, 999, 999, 999]]\n}\n");
  const std::string command =
      std::string(SCREEN_DIAGRAM_TOOL) + " " + shot + " " + folder.path() + "/state.json " + out;
  ASSERT_EQ(std::system(command.c_str()), 0);
  const RgbImage image = magick_read(out);
  ASSERT_EQ(image.width, 800);
  auto at = [&](int x, int y) {
    const size_t i = (static_cast<size_t>(y) * 800 + x) * 3;
    return std::vector<int>{image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]};
  };
  const std::vector<int> dimmed = at(600, 50);
  EXPECT_EQ(dimmed, (std::vector<int>{130, 130, 130}));
  EXPECT_EQ(at(150, 100), (std::vector<int>{255, 64, 64}));  // region 0's top edge
  EXPECT_EQ(at(199, 120), (std::vector<int>{255, 64, 64}));  // its right edge, counted in
  EXPECT_EQ(at(150, 130), dimmed);                           // inside it
  EXPECT_EQ(at(325, 429), (std::vector<int>{64, 224, 64}));  // region 1's bottom edge
  EXPECT_EQ(at(201, 120), dimmed);                           // beside region 0
}

}  // namespace

namespace {

// The anchor a heading gets: lower case, blanks as dashes, punctuation but
// dashes and underscores dropped; bytes of other scripts kept.
std::string heading_anchor(const std::string& heading) {
  std::string anchor;
  for (const unsigned char c : heading) {
    if (c == ' ') anchor += '-';
    else if (c >= 0x80 || std::isalnum(c) || c == '-' || c == '_') anchor += static_cast<char>(std::tolower(c));
  }
  return anchor;
}

std::set<std::string> heading_anchors(const std::string& text) {
  std::set<std::string> anchors;
  std::istringstream lines(text);
  bool in_block = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("```", 0) == 0) in_block = !in_block;
    if (in_block || line.empty() || line[0] != '#') continue;
    const size_t text_at = line.find_first_not_of('#');
    if (text_at != std::string::npos && line[text_at] == ' ') anchors.insert(heading_anchor(line.substr(text_at + 1)));
  }
  return anchors;
}

// Every link of the README and of docs/ to a file of the repository leads
// to a file that is there, and a link to a heading to a heading of it.
TEST(Docs, EveryLinkBetweenTheDocumentsResolves) {
  const std::filesystem::path root(VELMORA_SOURCE_DIR);
  std::vector<std::filesystem::path> documents = {root / "README.md"};
  for (const auto& entry : std::filesystem::directory_iterator(root / "docs"))
    if (entry.path().extension() == ".md") documents.push_back(entry.path());
  ASSERT_GE(documents.size(), 5u) << "the README and the four documents of docs/";
  int links = 0;
  for (const auto& document : documents) {
    const std::string text = read_text(document.string());
    for (size_t p = text.find("]("); p != std::string::npos; p = text.find("](", p + 2)) {
      const size_t end = text.find(')', p);
      ASSERT_NE(end, std::string::npos) << document;
      const std::string target = text.substr(p + 2, end - p - 2);
      if (target.find("://") != std::string::npos) continue;
      ++links;
      const size_t hash = target.find('#');
      const std::string file = target.substr(0, hash);
      const std::filesystem::path path = file.empty() ? document : document.parent_path() / file;
      ASSERT_TRUE(std::filesystem::is_regular_file(path)) << document.filename() << ": " << target;
      if (hash != std::string::npos) {
        EXPECT_EQ(heading_anchors(read_text(path.string())).count(target.substr(hash + 1)), 1u)
            << document.filename() << ": " << target << " names no heading";
      }
    }
  }
  EXPECT_GT(links, 0);
}

}  // namespace
