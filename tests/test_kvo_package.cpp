// kvo package: a clean game for players, as a folder or an archive, with
// only what the sources make; kvo build's closing lines; game.ini.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "kvo.h"
#include "support/fixture.h"

namespace fs = std::filesystem;

namespace {

const std::string kvo = std::string("'") + KVO_TOOL + "'";

// The command's standard output and error; *status its exit status.
std::string kvo_run(const std::string& arguments, int* status) {
  return shell_output(kvo + " " + arguments + " 2>&1", status);
}

std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) names.insert(entry.path().filename().string());
  return names;
}

std::string last_line(const std::string& text) {
  const size_t end = text.size() && text.back() == '\n' ? text.size() - 1 : text.size();
  const size_t start = text.rfind('\n', end ? end - 1 : 0);
  return text.substr(start == std::string::npos || end == 0 ? 0 : start + 1,
                     end - (start == std::string::npos ? 0 : start + 1));
}

// What desktop-file-validate says of an entry: "" when it finds nothing.
std::string validated(const std::string& entry) {
  int status = -1;
  const std::string said = shell_output("desktop-file-validate '" + entry + "' 2>&1", &status);
  return status == 0 ? said : "exit " + std::to_string(status) + ": " + said;
}

std::string file_text(const std::string& path) {
  std::string bytes;
  read_file(path, &bytes);
  return bytes;
}

// What a built game of `kvo new`'s sources holds.
const std::set<std::string> new_game_files = {"00.kvo",   "01.kvo",   "10.kvo",   "11.kvo",     "13.kvo",
                                              "14.kvo",   "20.kvo",   "SYS.kvo",  "s_00.kvo",   "s2_00.kvo",
                                              "s_07.kvo", "s_08.kvo", "s_09.kvo", "ending.kvo", "test_01.kvo"};

class KvoPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = -1;
    ASSERT_EQ((kvo_run("new '" + source + "'", &status), status), 0);
  }
  GameFolder work;
  const std::string source = work.path() + "/src";
};

}  // namespace

// A game played in its built folder gets saves, new settings and the music
// it played; a script taken out of the sources stays behind in it. kvo build
// says so; a package holds none of it.
TEST_F(KvoPackage, APackageHoldsOnlyWhatTheSourcesMake) {
  GameFolder game;
  std::ofstream(source + "/scripts/old.txt") << "古い場面#A\n#FILE_JUMP s2_00;\n";
  int status = -1;
  std::string out = kvo_run("build '" + source + "' -o '" + game.path() + "'", &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, "kvo: built " + game.path() + ": 8 scripts, 7 archives, 0 warnings\n");
  const std::string fresh_settings = game.read("SYS.kvo");
  const ReplayOutcome run = run_replay(game,
                                       "until title_screen_open 30000\n"
                                       "click 90 318\n"  // start
                                       "until message_waiting 30000\n"
                                       "rclick 10 10\n"  // the menu and its save button
                                       "click 560 205\n"
                                       "answer yes\n"
                                       "click 238 264\n"  // slot 3
                                       "run 20\n"
                                       "key q\n"  // and the quick slot
                                       "run 20\n"
                                       "rclick 10 10\n"  // the return to the title writes the settings
                                       "answer yes\n"
                                       "click 654 397\n"
                                       "until title_screen_open 30000\n");
  ASSERT_EQ(run.exit_code, 0) << run.error_output;
  ASSERT_TRUE(game.exists("play.mp3"));
  ASSERT_TRUE(game.exists("SAVE03.kvo"));
  ASSERT_TRUE(game.exists("QSAVE.kvo"));
  ASSERT_NE(game.read("SYS.kvo"), fresh_settings);

  fs::remove(source + "/scripts/old.txt");
  out = kvo_run("build '" + source + "' -o '" + game.path() + "'", &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, "kvo: " + game.path() +
                     " holds 1 file that no source makes any more (old.kvo); kvo package SRC -o NEW makes a game "
                     "of only what the sources make\n"
                     "kvo: built " +
                     game.path() + ": 7 scripts, 7 archives, 0 warnings\n");
  EXPECT_TRUE(game.exists("old.kvo") && game.exists("SAVE03.kvo") && game.exists("QSAVE.kvo") &&
              game.exists("play.mp3"));
  EXPECT_NE(game.read("SYS.kvo"), fresh_settings);  // the player's settings stay

  const std::string package = work.path() + "/for players";
  out = kvo_run("package '" + source + "' -o '" + package + "'", &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, "kvo: packaged " + package + ": 7 scripts, 7 archives, 0 warnings\n");
  std::set<std::string> expected = new_game_files;
  expected.insert("game.desktop");
  EXPECT_EQ(names_in(package), expected);
  EXPECT_EQ(file_text(package + "/SYS.kvo"), fresh_settings);
  // Without game.ini the entry names the folder and velmora's icon.
  const std::string entry = file_text(package + "/game.desktop");
  EXPECT_NE(entry.find("\nName=for players\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nExec=velmora \"" + package + "\"\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nIcon=velmora\n"), std::string::npos) << entry;
  EXPECT_EQ(validated(package + "/game.desktop"), "");
  // A package goes to a new place only.
  out = kvo_run("package '" + source + "' -o '" + game.path() + "'", &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "kvo: error: " + game.path() + " is there already; a package goes to a new place\n");
}

// OUT's ending chooses an archive: it holds one folder, named as OUT less
// its ending, with the files a folder package holds.
TEST_F(KvoPackage, ArchivesHoldTheGameFolder) {
  for (const std::string ending : {".tar.gz", ".zip"}) {
    SCOPED_TRACE(ending);
    const std::string archive = work.path() + "/mygame" + ending, unpacked = work.path() + "/unpacked" + ending;
    int status = -1;
    const std::string out = kvo_run("package '" + source + "' -o '" + archive + "'", &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(last_line(out), "kvo: packaged " + archive + ": 7 scripts, 7 archives, 0 warnings");
    fs::create_directory(unpacked);
    const std::string unpack = ending == ".zip" ? "unzip -q '" + archive + "' -d '" + unpacked + "'"
                                                : "tar -xzf '" + archive + "' -C '" + unpacked + "'";
    ASSERT_EQ((shell_output(unpack, &status), status), 0);
    EXPECT_EQ(names_in(unpacked), std::set<std::string>{"mygame"});
    std::set<std::string> expected = new_game_files;
    expected.insert("game.desktop");
    EXPECT_EQ(names_in(unpacked + "/mygame"), expected);
    // Nothing is left beside the archive but it.
    for (const std::string& name : names_in(work.path()))
      EXPECT_EQ(name.find(".kvo-build-"), std::string::npos) << name;
  }
}

// --web puts the game into game/ of a new folder beside the files of the
// browser build's page, with the list of the game's files the page fetches;
// without a page to take, nothing is made.
TEST_F(KvoPackage, AWebPackageIsTheGameBesideThePage) {
  const std::string page = work.path() + "/page", site = work.path() + "/site";
  const std::set<std::string> page_files = {"index.html", "velmora.js", "velmora.wasm", "ipag.ttf", "ipag-LICENSE.txt"};
  fs::create_directory(page);
  for (const std::string& name : page_files) std::ofstream(page + "/" + name) << "the page's " << name;
  int status = -1;
  std::string out = shell_output(
      "VELMORA_WEB_PAGE='" + page + "' " + kvo + " package --web '" + source + "' -o '" + site + "' 2>&1", &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, "kvo: packaged for the web " + site + ": 7 scripts, 7 archives, 0 warnings\n");
  std::set<std::string> expected = page_files;
  expected.insert("game");
  EXPECT_EQ(names_in(site), expected);
  for (const std::string& name : page_files) EXPECT_EQ(file_text(site + "/" + name), "the page's " + name);
  expected = new_game_files;
  expected.insert("files.txt");
  EXPECT_EQ(names_in(site + "/game"), expected);
  std::string listed;
  for (const std::string& name : new_game_files) listed += name + "\n";  // in byte order, as the set is
  EXPECT_EQ(file_text(site + "/game/files.txt"), listed);

  const std::string elsewhere = work.path() + "/site2";
  fs::remove(page + "/velmora.wasm");
  out = shell_output(
      "VELMORA_WEB_PAGE='" + page + "' " + kvo + " package --web '" + source + "' -o '" + elsewhere + "' 2>&1",
      &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("kvo: error: no browser build of the engine"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(elsewhere));
}

// game.ini's title and icon reach the built game (the title in CP932) and a
// package's desktop entry; its faults are errors of the build.
TEST_F(KvoPackage, GameIniNamesTheGame) {
  std::ofstream(source + "/game.ini") << "# the game's name\r\ntitle=星の庭 Garden\r\nicon=pictures/10/0.png\r\n";
  // Exec quotes the folder, its $ and its backslash.
  const std::string package = work.path() + "/garden $HOME \\ 100%";
  int status = -1;
  const std::string out = kvo_run("package '" + source + "' -o '" + package + "'", &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(file_text(package + "/game.ini"), "title=" + cp932("星の庭 Garden") + "\r\nicon=icon.png\r\n");
  EXPECT_EQ(file_text(package + "/icon.png"), file_text(source + "/pictures/10/0.png"));
  const std::string entry = file_text(package + "/game.desktop");
  EXPECT_NE(entry.find("\nName=星の庭 Garden\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nIcon=" + work.path() + "/garden $HOME \\\\ 100%/icon.png\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nExec=velmora \"" + work.path() + "/garden \\\\$HOME \\\\\\\\ 100%%\"\n"), std::string::npos)
      << entry;
  EXPECT_EQ(validated(package + "/game.desktop"), "");

  fs::create_directory(source + "/pictures/notes");
  std::ofstream(source + "/pictures/notes/icon.png") << "a text, not a picture";
  struct Case {
    std::string ini, message;
  };
  const std::string at = source + "/game.ini:1: error: ";
  for (const Case& c : std::vector<Case>{
           {"title=a\x1b[2Jb\n", at + "the title holds a control character"},
           {"title=\n", at + "the title is empty"},
           {"title=" + std::string(255, 'x') + "\n", at + "the title takes 255 bytes; it holds at most 254"},
           {"title=\xF0\x9F\x8C\xB8\n", at + "the title holds a character with no CP932 form, at byte 1"},
           {"icon=../secret.png\n", at + "the icon is named by its path in pictures/"},
           {"icon=pictures/../../secret.png\n", at + "the icon's path holds an empty, . or .. part"},
           {"icon=pictures/notes/icon.png\n", at + "pictures/notes/icon.png is no PNG picture"},
           {"title\n", at + "a line of NAME=VALUE (title= or icon=), or a # comment"},
           {std::string(5000, '#'), source + "/game.ini: error: cannot read " + source +
                                        "/game.ini: larger than the 4096 bytes that this input can hold"},
       }) {
    SCOPED_TRACE(c.ini.substr(0, 40));
    std::ofstream(source + "/game.ini", std::ios::trunc) << c.ini;
    const std::string game = work.path() + "/faulty";
    const std::string told = kvo_run("build '" + source + "' -o '" + game + "'", &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(told.substr(0, told.find('\n')), c.message) << told;
    EXPECT_FALSE(fs::exists(game));
  }
}
