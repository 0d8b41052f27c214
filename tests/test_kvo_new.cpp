// kvo new and kvo build: the new game's source folder builds, checks clean
// and plays from the title through the story, a save and the map to its
// ending and back to the title.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/fixture.h"

namespace {

// The command's standard output; *status its exit status.
std::string output_of(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int raw = ::pclose(pipe);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

TEST(KvoNew, TheNewGameBuildsChecksCleanAndPlaysToItsEndingAndBackToTheTitle) {
  GameFolder source_parent, game;
  const std::string source = source_parent.path() + "/my game";
  const std::string kvo = std::string("'") + KVO_TOOL + "'";
  int status = -1;
  std::string out = output_of(kvo + " new '" + source + "'", &status);
  ASSERT_EQ(status, 0) << out;
  out = output_of(kvo + " build '" + source + "' -o '" + game.path() + "'", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out.find("warning"), std::string::npos) << out;
  out = output_of(kvo + " lint '" + game.path() + "'", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, game.path() + "/SYS.kvo: note: the system-data file, not a script; not checked\n");
  // A folder made once is not written over.
  output_of(kvo + " new '" + source + "'", &status);
  EXPECT_EQ(status, 1);

  const ReplayOutcome run = run_replay(game,
                                       "until title_screen_open 30000\n"
                                       "shot title.png\n"
                                       "click 90 318\n"  // start
                                       "until message_waiting 30000\n"
                                       "shot first_page.png\n"
                                       "click 400 300\n"
                                       "until message_waiting 30000\n"
                                       "shot character.png\n"
                                       "click 400 300\n"
                                       "until choice_waiting 30000\n"
                                       "shot choice.png\n"
                                       "click 100 470\n"  // the first choice sets flag 1
                                       "until message_waiting 30000\n"
                                       "state chosen.json\n"
                                       "rclick 10 10\n"  // the menu and its save button
                                       "click 560 205\n"
                                       "shot save_screen.png\n"
                                       "answer yes\n"
                                       "click 238 264\n"  // slot 3
                                       "run 20\n"
                                       "click 400 300\n"
                                       "until map_select_open 30000\n"
                                       "move 495 185\n"
                                       "run 20\n"
                                       "shot map.png\n"
                                       "click 495 185\n"  // place 0 of map 2
                                       "until message_waiting 30000\n"
                                       "state place.json\n"
                                       "click 400 300\n"
                                       "until message_waiting 30000\n"
                                       "shot ending.png\n"
                                       "click 400 300\n"
                                       "until title_screen_open 30000\n"
                                       "state back_at_title.json\n"
                                       "shot back_at_title.png\n");
  if (const char* keep = std::getenv("KVO_NEW_SHOTS")) {  // to look at the screens
    std::error_code ec;
    std::filesystem::copy(run.out_dir, keep,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          ec);
  }
  ASSERT_EQ(run.exit_code, 0) << run.error_output;
  // The one box is the save's question; no error box.
  const std::vector<std::string> boxes = run.events("message_box");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("\"caption\": \"SAVE\""), std::string::npos) << boxes[0];
  EXPECT_EQ(json_int_array(run.output("chosen.json"), "game_flags")[1], 1);
  bool saved = false;
  for (const std::string& line : run.events("file_write"))
    saved = saved || line.find("SAVE03.kvo") != std::string::npos;
  EXPECT_TRUE(saved);
  EXPECT_EQ(json_text(run.output("place.json"), "script_file_name"), "s_07.kvo");
  EXPECT_EQ(json_text(run.output("back_at_title.json"), "script_file_name"), "s2_00.kvo");
}

// Faults of a source folder are told by its .txt files and their lines, by
// kvo build and kvo lint alike.
TEST(KvoNew, FaultsOfTheSourcesNameTheTxtFileAndItsLine) {
  GameFolder source_parent, game;
  const std::string source = source_parent.path() + "/src", kvo = std::string("'") + KVO_TOOL + "'";
  int status = -1;
  ASSERT_EQ((output_of(kvo + " new '" + source + "'", &status), status), 0);
  std::ofstream(source + "/scripts/s_00.txt", std::ios::app)
      << "#LOAD_BACK_CG 9 1\nページ\n#CG_COPY 3\nつづき#A\n#TITLE_CHECK\n";
  std::filesystem::remove(source + "/scripts/s2_00.txt");
  const std::string expected =
      source + "/scripts/ending.txt:5:1: error: FILE_JUMP target s2_00.kvo is not in the folder\n" + source +
      "/scripts/s_00.txt:9:1: error: LOAD_BACK_CG: archive 11.kvo holds no picture 9\n" + source +
      "/scripts/s_00.txt:9:1: warning: LOAD_BACK_CG changes the scene, but no CG_COPY shows it before the next "
      "page\n" +
      source +
      "/scripts/s_00.txt:11:1: error: the page runs on into the line #CG_COPY and shows it "
      "as text: end the page with #A or #RA before it\n" +
      source +
      ": error: scripts/s2_00.txt, the script of the return to the title, is not in the "
      "folder\n";
  const std::string built = output_of(kvo + " build '" + source + "' -o '" + game.path() + "'", &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(built, expected + "kvo: " + game.path() + " was built with errors\n");
  const std::string linted = output_of(kvo + " lint '" + source + "'", &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(linted, expected);
}

}  // namespace
