// kvo new and kvo build: the new game's source folder builds, checks clean
// and plays from the title through the story, a save and the map to its
// ending and back to the title.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include "support/fixture.h"

namespace {

TEST(KvoNew, TheNewGameBuildsChecksCleanAndPlaysToItsEndingAndBackToTheTitle) {
  GameFolder source_parent, game;
  const std::string source = source_parent.path() + "/my game";
  const std::string kvo = std::string("'") + KVO_TOOL + "'";
  int status = -1;
  std::string out = shell_output(kvo + " new '" + source + "' 2>&1", &status);
  ASSERT_EQ(status, 0) << out;
  out = shell_output(kvo + " build '" + source + "' -o '" + game.path() + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out.find(": warning: "), std::string::npos) << out;
  out = shell_output(kvo + " lint '" + game.path() + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, game.path() + "/SYS.kvo: note: the system-data file, not a script; not checked\n");
  // A folder made once is not written over.
  shell_output(kvo + " new '" + source + "' 2>&1", &status);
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
// kvo build and kvo lint alike; a missing picture, piece or sound by the
// file the folder lacks; a line the game cannot show is one error, and the
// lines after it are checked.
TEST(KvoNew, FaultsOfTheSourcesNameTheTxtFileAndItsLine) {
  GameFolder source_parent, game;
  const std::string source = source_parent.path() + "/src", kvo = std::string("'") + KVO_TOOL + "'";
  int status = -1;
  ASSERT_EQ((shell_output(kvo + " new '" + source + "' 2>&1", &status), status), 0);
  std::ofstream(source + "/scripts/s_00.txt", std::ios::app)
      << "#LOAD_BACK_CG 9 1\nページ\n#CG_COPY 3\nつづき#A\n#CG_COPY 3\n絵😀文字😀#A\n"
         "#BGM_PLAY 7 #WAV_PLAY 8\n#LOAD_CHAR1_CG 30 1 0 0 1\n#CG_COPY 3\n#TITLE_CHECK\n";
  std::filesystem::remove(source + "/scripts/s2_00.txt");
  const std::string s_00 = source + "/scripts/s_00.txt:";
  const std::string cannot_show =
      s_00 + "14:2: error: character has no Shift-JIS (CP932) form (and 1 more on this line)\n";
  const std::string expected =
      source + "/scripts/ending.txt:5:1: error: FILE_JUMP target s2_00.kvo is not in the folder\n" + s_00 +
      "9:1: error: LOAD_BACK_CG: pictures/11/9.png is not in the source folder\n" + s_00 +
      "9:1: warning: LOAD_BACK_CG changes the scene, but no CG_COPY shows it before the next page\n" + s_00 +
      "11:1: error: the page runs on into the line #CG_COPY and shows it as text: end the page with #A or #RA "
      "before it\n" +
      cannot_show + s_00 + "15:1: error: BGM_PLAY: music/7.mp3 is not in the source folder\n" + s_00 +
      "15:13: error: WAV_PLAY: sounds/8.wav is not in the source folder\n" + s_00 +
      "16:1: error: LOAD_CHAR1_CG: pictures/30/1.png is not in the source folder\n" + s_00 +
      "16:1: error: LOAD_CHAR1_CG: pictures/30/0.png is not in the source folder (the mask of the archive's "
      "pictures)\n" +
      source + ": error: scripts/s2_00.txt, the script of the return to the title, is not in the folder\n";
  // The build tells the script it cannot build first, then the checks
  // (without telling a line twice).
  std::string checks = expected;
  checks.erase(checks.find(cannot_show), cannot_show.size());
  const std::string built = shell_output(kvo + " build '" + source + "' -o '" + game.path() + "' 2>&1", &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(built, cannot_show + checks + "kvo: the build has errors; nothing was written to " + game.path() + "\n");
  EXPECT_TRUE(std::filesystem::is_empty(game.path()));
  const std::string linted = shell_output(kvo + " lint '" + source + "' 2>&1", &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(linted, expected);
}

// kvo reads nothing of a source folder from outside it, builds no script
// into a file the game takes for something else, and takes the count and
// sizes of an archive's entries from their status: each such fault is an
// error naming the file, the build writes nothing (no game folder, nothing
// beside it) and no entry is read whole.
TEST(KvoNew, SourcesThatLeadOutCollideOrCannotBePackedAreRefusedAndNothingIsWritten) {
  namespace fs = std::filesystem;
  GameFolder made, outside;
  const std::string kvo = std::string("'") + KVO_TOOL + "'";
  int status = -1;
  ASSERT_EQ((shell_output(kvo + " new '" + made.path() + "/src' 2>&1", &status), status), 0);
  outside.file("secret", "the builder's own file");
  fs::create_directory(outside.path() + "/sounds");
  // A sparse file of 1 GiB, its first bytes a PNG's or an MP3's.
  const auto hole = [](const std::string& path, const std::string& head) {
    std::ofstream(path, std::ios::binary) << head;
    fs::resize_file(path, 1ll << 30);
  };
  const std::string png = "\x89PNG\r\n\x1A\n", mp3 = "ID3";
  const struct {
    const char* what;
    std::function<void(const std::string&)> make;
    std::string message;  // SRC and OUT stand for the folders
    // What is not told: the entries of a folder not read are not taken
    // for missing.
    std::string not_told = {};
  } cases[] = {
      {"a script linked to a file outside",
       [&](const std::string& src) { fs::create_symlink(outside.path() + "/secret", src + "/scripts/leak.txt"); },
       "SRC/scripts/leak.txt: error: a symbolic link leading out of the source folder, to OUT/secret; not read"},
      {"a picture linked to a file outside",
       [&](const std::string& src) { fs::create_symlink(outside.path() + "/secret", src + "/pictures/20/7.png"); },
       "SRC/pictures/20: error: SRC/pictures/20/7.png: a symbolic link leading out of the source folder, to "
       "OUT/secret; not read"},
      {"the sounds folder linked to a folder outside",
       [&](const std::string& src) {
         fs::remove_all(src + "/sounds");
         fs::create_directory_symlink(outside.path() + "/sounds", src + "/sounds");
       },
       "SRC/sounds: error: a symbolic link leading out of the source folder, to OUT/sounds; not read",
       "sounds/6.wav is not in the source folder"},
      {"a script named as an archive",
       [](const std::string& src) { fs::copy_file(src + "/scripts/ending.txt", src + "/scripts/11.txt"); },
       "SRC/scripts/11.txt: error: it would be built into 11.kvo, the file of archive 11"},
      {"a script named as the settings",
       [](const std::string& src) { fs::copy_file(src + "/scripts/ending.txt", src + "/scripts/SYS.txt"); },
       "SRC/scripts/SYS.txt: error: it would be built into SYS.kvo, the system-data file"},
      {"a script named as a slot",
       [](const std::string& src) { fs::copy_file(src + "/scripts/ending.txt", src + "/scripts/SAVE01.txt"); },
       "SRC/scripts/SAVE01.txt: error: it would be built into SAVE01.kvo, a name of the save files (SAVE*.kvo)"},
      {"a script name with a line end",
       [](const std::string& src) { fs::copy_file(src + "/scripts/ending.txt", src + "/scripts/a\nb.txt"); },
       "SRC/scripts/a\\x0Ab.txt: error: the name holds a control byte; a script's name is a file name of the game"},
      {"three pictures of 1 GiB",
       [&](const std::string& src) {
         for (const char* key : {"60", "61", "62"}) hole(src + "/pictures/20/" + key + ".png", png);
       },
       "SRC/pictures/20: error: SRC/pictures/20/60.png: a picture entry holds at most 1920001 bytes"},
      {"three pieces of music of 1 GiB",
       [&](const std::string& src) {
         for (const char* key : {"60", "61", "62"}) hole(src + "/music/" + key + ".mp3", mp3);
       },
       "SRC/music: error: SRC/music/61.mp3: the archive would pass 2 GiB, beyond what its offsets can address"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameFolder work;
    const std::string src = work.path() + "/src", game = work.path() + "/built/game";
    fs::create_directory(work.path() + "/built");
    fs::copy(made.path() + "/src", src, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    c.make(src);
    std::string expected = c.message;
    for (const auto& [mark, path] : {std::pair{"SRC", src}, std::pair{"OUT", outside.path()}})
      for (size_t at; (at = expected.find(mark)) != std::string::npos;) expected.replace(at, 3, path);
    long long peak_kb = 0;
    status = run_measured(kvo + " build '" + src + "' -o '" + game + "' >'" + work.path() + "/out.txt' 2>&1", &peak_kb);
    std::string out;
    std::getline(std::ifstream(work.path() + "/out.txt"), out, '\0');
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find(expected + "\n"), std::string::npos) << out;
    if (!c.not_told.empty()) {
      EXPECT_EQ(out.find(c.not_told), std::string::npos) << out;
    }
    EXPECT_TRUE(fs::is_empty(work.path() + "/built")) << "the build left files";
    // Far less than one entry of 1 GiB read whole.
    EXPECT_LT(peak_kb, 512 * 1024);
  }
}

}  // namespace
