// kvo lint: each small broken script gives its message, and clean scripts
// give none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "kvo.h"
#include "support/fixture.h"
#include "support/pictures.h"

namespace {

// The folder of these scripts holds s_01.kvo and the map-1 scripts only.
bool folder_has(const std::string& name) {
  // The linter asks this function whether a jump target exists, with ".kvo" already added.
  // s_01.kvo is the good target the scripts here jump to. s_02 to s_05 are the places of
  // MAP_SELECT 1, so the clean script, which ends in that command, needs them here. s_07 and s_09
  // must stay out, since two rows of the table expect them to be reported as absent.
  return name == "s_01.kvo" || name == "s_02.kvo" || name == "s_03.kvo" || name == "s_04.kvo" || name == "s_05.kvo";
}

// Every line gets its newline, the last too. So no messages give "", and a caller can look for a
// message plus "\n" to be sure that it ends there.
std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

// One row of the table: the test passes if the message is found, whatever else the linter says
// about the same script. Use Output where the whole text counts.
struct Case {
  const char* source;
  const char* message;  // the whole message line that must be among the output
};

// Positions are line:column from 1, and columns count characters, not bytes: in "こんにちは,世界" the
// comma is at column 6, though 15 UTF-8 bytes stand before it. An argument that is not there is
// placed just past the end of its line, so "#LOAD_BACK_CG 1", 15 characters long, gives column 16.
// Scripts with *SCR_BACK: open with an empty line because a label on the first line is never
// found, which is a fault with a row of its own.
const Case broken[] = {
    {"#LOAD_BAK_CG 1 1\n#FILE_JUMP s_01;\n", "t.txt:1:1: error: unknown command #LOAD_BAK_CG"},
    {"# \n#FILE_JUMP s_01;\n", "t.txt:1:1: error: '#' without a command name (a comment starts with '##')"},
    {"#CG_COPY x3\n#FILE_JUMP s_01;\n", "t.txt:1:10: error: CG_COPY argument 1 is not a number: 'x3'"},
    {"#FLAG_COPY 1,2 5\n#FILE_JUMP s_01;\n", "t.txt:1:12: error: FLAG_COPY argument 1 is not a number: '1,2'"},
    {"#LOAD_BACK_CG 1\n#FILE_JUMP s_01;\n", "t.txt:1:16: error: LOAD_BACK_CG argument 2 is missing"},
    {"#EFFECT 1 255 255\n#FILE_JUMP s_01;\n", "t.txt:1:18: error: EFFECT argument 4 is missing"},
    {"#CG_COPY 5\n#FILE_JUMP s_01;\n", "t.txt:1:1: error: CG_COPY 5 is no transition (0, 3, 10-14, 20-24)"},
    {"#CHAR_CG_POS_X_MOVE 1 0 100 0\n#FILE_JUMP s_01;\n",
     "t.txt:1:1: error: CHAR_CG_POS_X_MOVE: a step of 0 never reaches its target"},
    {"#FLAG_COPY 300 1\n#FILE_JUMP s_01;\n", "t.txt:1:1: error: FLAG_COPY: flag 300 is outside 0-254"},
    {"{\n#FILE_JUMP s_01;\n", "t.txt:1:1: error: '{' is never closed"},
    {"}\n#FILE_JUMP s_01;\n", "t.txt:1:1: error: '}' closes no block"},
    {"#FILE_JUMP s_01;\n/\n", "t.txt:2:1: error: '/' stands outside every { } block"},
    {"{\n#FLAG_CHECK_EVEN 1 0\n#FILE_JUMP s_01;\n}\n",
     "t.txt:2:1: error: FLAG_CHECK_EVEN needs 1 '/' separator in its block, found 0"},
    {"\n*SCR_BACK:\n{\n#SELECT 3\n一\n二\n三\n/\n#FILE_JUMP s_01;\n/\n#FILE_JUMP s_01;\n}\n",
     "t.txt:4:1: error: SELECT 3 needs 3 '/' separators in its block, found 2"},
    {"#FLAG_CHECK_BIG 1 0\n#FILE_JUMP s_01;\n",
     "t.txt:1:1: error: FLAG_CHECK_BIG must stand inside a { } block with its branches"},
    {"\n#LABEL_JUMP *END:\n", "t.txt:2:1: error: label *END: does not exist"},
    {"*END:#A\n#LABEL_JUMP *END:\n", "t.txt:2:1: error: label *END: stands on the first line, where it is never found"},
    {"\n*END:\n#LABEL_JUMP END:\n", "t.txt:3:1: error: the LABEL_JUMP target is written with its '*' (END:)"},
    {"#FILE_JUMP s_09;\n", "t.txt:1:1: error: FILE_JUMP target s_09.kvo is not in the folder"},
    {"#FILE_JUMP s_01\n", "t.txt:1:1: error: the FILE_JUMP name must end with ';'"},
    {"#FILE_JUMP 表紙;\n", "t.txt:1:1: error: FILE_JUMP target 表紙.kvo is not in the folder"},
    {"\n*SCR_BACK:\n{\n#SELECT 5\n一\n二\n三\n四\n五\n/\n/\n/\n/\n/\n}\n#FILE_JUMP s_01;\n",
     "t.txt:4:1: error: SELECT 5: the number of choices is 1-4"},
    {"\n*SCR_BACK:\n{\n#SELECT 2\n一\n/\n/\n}\n#FILE_JUMP s_01;\n",
     "t.txt:6:1: error: SELECT 2: choice line 2 is missing"},
    {"\n*SCR_BACK:\n{\n#SELECT 1\nはい、いいえ,たぶん\n/\n}\n#FILE_JUMP s_01;\n",
     "t.txt:5:7: error: ',' in a choice (a save could not read it back)"},
    {"こんにちは,世界#A\n#FILE_JUMP s_01;\n", "t.txt:1:6: error: ',' in page text (a save could not read it back)"},
    {"こんにちは\n#FILE_JUMP s_01;\n", "t.txt:1:1: error: the page never reaches #A or #RA"},
    {"#DOUBLE_WORD_OUT\n上の行と下の行#A\n#FILE_JUMP s_01;\n",
     "t.txt:1:1: error: a two-line page needs '$R' between its lines"},
    {"#FLAG_INIT;#A\n#FILE_JUMP s_01;\n", "t.txt:1:12: error: two commands on one line need a space between them"},
    {"#WAIT 100#A\n#FILE_JUMP s_01;\n", "t.txt:1:10: error: two commands on one line need a space between them"},
    {"\n{\n#SELECT 1\nはい\n/\n}\n#FILE_JUMP s_01;\n",
     "t.txt:3:1: warning: SELECT in a script without *SCR_BACK: (a right click while choices wait shows an error box)"},
    {"テスト$Rabc#A\n#FILE_JUMP s_01;\n", "t.txt:1:4: warning: inline command $Rabc is unknown and ignored"},
    {"待って$WAIT 500です#A\n#FILE_JUMP s_01;\n",
     "t.txt:1:13: warning: the number after $WAIT must be followed by a space or a line end"},
    {"#BGM_STOP 3\n#FILE_JUMP s_01;\n",
     "t.txt:1:11: warning: text after BGM_STOP and its arguments starts a message page"},
    {"#MAP_SELECT 2\n", "t.txt:1:1: error: MAP_SELECT 2 starts s_07.kvo, which is not in the folder"},
    {"#FLAG_INIT\n",
     "t.txt:2:1: warning: the script ends without FILE_JUMP, LABEL_JUMP, TITLE_CHECK or MAP_SELECT; it stops here"},
    {"#CG_COPY 3\n\xEF\xBC\xA1\xF0\x9F\x98\x80#A\n", "t.txt:2:2: error: character has no Shift-JIS (CP932) form"},
    {"こんにちは\n#BGM_PLAY 2\nまた#A\n#FILE_JUMP s_01;\n",
     "t.txt:2:1: error: the page runs on into the line #BGM_PLAY and shows it as text: end the page with #A or #RA "
     "before it"},
    {"\n＃CG_COPY 3\n#FILE_JUMP s_01;\n",
     "t.txt:2:1: error: a full-width '＃' starts this line and is shown as text: commands start with '#'"},
    // The scene changes, then a page comes before any CG_COPY shows it.
    {"#LOAD_BACK_CG 1 1\n#CG_COPY 0\n#CHAR_CG_POS_X_MOVE 1 0 100 10\n#WAIT 10\nはい#A\n#FILE_JUMP s_01;\n",
     "t.txt:3:1: warning: CHAR_CG_POS_X_MOVE changes the scene, but no CG_COPY shows it before the next page"},
    {"#FILTER_MODE 1 0 0 0 128\n#LOAD_CHAR1_CG 20 1 0 0 1\n#DOUBLE_WORD_OUT\n上$R下#A\n#FILE_JUMP s_01;\n",
     "t.txt:1:1: warning: FILTER_MODE changes the scene, but no CG_COPY shows it before the next page"},
};

// A scene change that a CG_COPY shows, or that is followed by a jump or a
// branch (after which the walk cannot tell which page comes next), is no
// trap.
TEST(Lint, ASceneChangeShownOrFollowedByAJumpIsNoTrap) {
  // Three ways out of the warning: a CG_COPY with another command before it, a jump straight after
  // the change, and a branch. In the third script both arms hold a CG_COPY, but the page stands
  // after the block.
  for (const char* source : {
           "#LOAD_BACK_CG 1 1\n#BGM_STOP\n#CG_COPY 3\nはい#A\n#FILE_JUMP s_01;\n",
           "#LOAD_BACK_CG 1 1\n#FILE_JUMP s_01;\nはい#A\n#FILE_JUMP s_01;\n",
           "#LOAD_BACK_CG 1 1\n{\n#FLAG_CHECK_EVEN 1 0\n#CG_COPY 0\n/\n#CG_COPY 3\n}\nはい#A\n#FILE_JUMP s_01;\n",
       }) {
    const std::string out = joined(lint_text("t.txt", source, false, folder_has));
    // This phrase is the part shared by the warnings in the last two rows of the table above,
    // whatever the command. Those rows pin its wording. If the linter's text changes, change it
    // here too, or this check looks for words that can no longer occur.
    EXPECT_EQ(out.find("changes the scene"), std::string::npos) << source << "\n--- gave:\n" << out;
  }
}

TEST(Lint, EachBrokenScriptGivesItsMessage) {
  for (const Case& c : broken) {
    const std::string out = joined(lint_text("t.txt", c.source, false, folder_has));
    // The added newline pins the end of the message. "'{' is never closed" would otherwise also
    // match the form with "(and 2 more like it)" behind it, and a wrong count would go unseen.
    EXPECT_NE(out.find(std::string(c.message) + "\n"), std::string::npos) << c.source << "\n--- gave:\n" << out;
  }
}

// The limit is on the bytes of the CP932 form, not on characters or UTF-8 bytes. The page has 128
// one-byte letters and 127 kana of two bytes each in CP932: 128 + 254 = 382. Counted in UTF-8,
// where the kana takes three bytes, it would be 509, so the number in the message tells which form
// was measured.
TEST(Lint, LongPagesAndChoicesAreErrors) {
  std::string long_page(128, 'a');
  for (int i = 0; i < 127; ++i) long_page += "\xE3\x81\x82";  // 254 + 127 * 2 bytes
  const std::string out = joined(lint_text("t.txt", long_page + "#A\n#FILE_JUMP s_01;\n", false, folder_has));
  EXPECT_NE(out.find("t.txt:1:1: error: page is 382 bytes; at most 254 fit"), std::string::npos) << out;
  // Exactly 254 bytes is the longest page that fits; this holds the edge of the limit from the
  // good side. The #A after it is not counted.
  std::string fits(254, 'a');
  const std::string ok = joined(lint_text("t.txt", fits + "#A\n#FILE_JUMP s_01;\n", false, folder_has));
  EXPECT_EQ(ok.find("error"), std::string::npos) << ok;
  const std::string choice(255, 'b');
  const std::string c = joined(
      lint_text("t.txt", "\n*SCR_BACK:\n{\n#SELECT 1\n" + choice + "\n/\n}\n#FILE_JUMP s_01;\n", false, folder_has));
  EXPECT_NE(c.find("t.txt:5:1: error: choice line is 255 bytes; at most 254 fit"), std::string::npos) << c;
}

// Whole outputs: a fault repeated with nothing between is told once with
// the number of the others; different faults are each told.
struct Output {
  // A std::string, unlike the source in Case, because several scripts are put together at run time
  // from runs of 3000 characters.
  std::string source;
  // The complete text expected, with the newline after its last message. It is compared for
  // equality, so one message too many fails as well.
  const char* output;
};

// How the counting goes: in "{\n{\n\n{ {" neither line ends nor blanks part the four braces, so
// the first is told with "3 more". In "{{{a,b#A\n{{{" the comma at column 5 is a different fault,
// so the three braces before it and the three after it are told apart, each group with "2 more".
// The unknown #FOO splits two braces in the same way, and a single fault gets no count.
TEST(Lint, RepeatedFaultIsToldOnceWithItsCount) {
  // The jump keeps the warning about a script that ends without one out of these outputs, which
  // are compared whole. It also works from the first line, with the faulty characters after it.
  const std::string opens(3000, '{'), closes(3000, '}'), slashes(3000, '/'), jump = "#FILE_JUMP s_01;\n";
  const Output cases[] = {
      {opens + "\n" + jump, "t.txt:1:1: error: '{' is never closed (and 2999 more like it)\n"},
      {jump + closes, "t.txt:2:1: error: '}' closes no block (and 2999 more like it)\n"},
      {jump + slashes, "t.txt:2:1: error: '/' stands outside every { } block (and 2999 more like it)\n"},
      {closes + opens + "\n" + jump,
       "t.txt:1:1: error: '}' closes no block (and 2999 more like it)\n"
       "t.txt:1:3001: error: '{' is never closed (and 2999 more like it)\n"},
      {"{\n{\n\n{ {\n" + jump, "t.txt:1:1: error: '{' is never closed (and 3 more like it)\n"},
      {"{{{a,b#A\n{{{\n" + jump,
       "t.txt:1:1: error: '{' is never closed (and 2 more like it)\n"
       "t.txt:1:5: error: ',' in page text (a save could not read it back)\n"
       "t.txt:2:1: error: '{' is never closed (and 2 more like it)\n"},
      {"{\n#FOO\n{\n" + jump,
       "t.txt:1:1: error: '{' is never closed\nt.txt:2:1: error: unknown command #FOO\n"
       "t.txt:3:1: error: '{' is never closed\n"},
      {"{\n/\n{\n#FLAG_CHECK_EVEN 1 0\n}\n/\n}\n" + jump,
       "t.txt:4:1: error: FLAG_CHECK_EVEN needs 1 '/' separator in its block, found 0\n"},
      {"あ,い$X う#A\n" + jump,
       "t.txt:1:2: error: ',' in page text (a save could not read it back)\n"
       "t.txt:1:4: warning: inline command $X is unknown and ignored\n"},
  };
  // The failure text shows just the first 40 bytes of the script, since some sources run to
  // thousands of characters.
  for (const Output& c : cases)
    EXPECT_EQ(joined(lint_text("t.txt", c.source, false, folder_has)), c.output) << c.source.substr(0, 40);
}

// A line with a character the game cannot show (or a control byte) is one
// error, in its place among the other messages, and the lines after it are
// checked as usual.
TEST(Lint, ALineTheGameCannotShowIsOneErrorAndTheRestIsChecked) {
  const std::string jump = "#FILE_JUMP s_01;\n";
  // In the second script the first line has two bad characters and is told once, at the first of
  // them, with "1 more". The warning at 4:1, just after the last newline, shows that the check
  // went on to the end. In the third, "#WAIT 1 " takes eight columns, so the x is at 9 and the
  // emoji at 10: a line with a bad character still gets its other messages, in column order.
  const Output cases[] = {
      {"はい😀#A\n#FOO\n" + jump,
       "t.txt:1:3: error: character has no Shift-JIS (CP932) form\nt.txt:2:1: error: unknown command #FOO\n"},
      {"😀a😀#A\nb\x01#A\n#WAIT 1\n",
       "t.txt:1:1: error: character has no Shift-JIS (CP932) form (and 1 more on this line)\n"
       "t.txt:2:2: error: control byte 0x01 is not allowed in a script\n"
       "t.txt:4:1: warning: the script ends without FILE_JUMP, LABEL_JUMP, TITLE_CHECK or MAP_SELECT; it stops "
       "here\n"},
      {"#WAIT 1 x😀#A\n" + jump,
       "t.txt:1:9: warning: text after WAIT and its arguments starts a message page\n"
       "t.txt:1:10: error: character has no Shift-JIS (CP932) form\n"},
  };
  for (const Output& c : cases)
    EXPECT_EQ(joined(lint_text("t.txt", c.source, false, folder_has)), c.output) << c.source.substr(0, 40);
}

// A script that uses every kind of statement correctly gives no message.
const char clean[] =
    "## a comment, with commas, {braces} and a / slash\n"
    "#FLAG_INIT\n"
    "#LOAD_BACK_CG 1 1\n"
    "#LOAD_CHAR1_CG 20 1 -100 0 1\n"
    "#LOAD_CHAR2_CG 21 2\n"
    "  150 0 1\n"
    "#CG_COPY 10\n"
    "#EFFECT 1 255 255 255 #EFFECT 4\n"
    "#BGM_PLAY 1 #WAV_PLAY 2\n"
    "「こんにちは。」#_#_$R二行目です。$WAIT 300 $FONT_M_CHANGE 24\n"
    "続き#RA\n"
    "#DOUBLE_WORD_OUT\n"
    "上の行$R下の行#A\n"
    "*SCR_BACK:\n"
    "{\n"
    "#SELECT 2\n"
    "右へ\n"
    "左へ\n"
    "/\n"
    "#FLAG_COPY 1 1\n"
    "/\n"
    "{ #FLAG_CHECK_BIG 1 1\n"
    "#LABEL_JUMP *SCR_BACK:\n"
    "/\n"
    "#FILTER_MODE 1 0 0 0 128\n"
    "}\n"
    "}\n"
    "#MAP_SELECT 1\n";

// Equality with "" rules out warnings as well as errors. The script holds cases that are easy to
// report by mistake: commas, braces and a slash in a comment, arguments that go on in the next
// line, two commands on a line with a space between them, and a block inside a SELECT. The '/' of
// that inner block belongs to FLAG_CHECK_BIG; counted for the outer block, it would give SELECT 2
// three separators.
TEST(Lint, CleanScriptGivesNothing) { EXPECT_EQ(joined(lint_text("t.txt", clean, false, folder_has)), ""); }

// The same jump is checked from a built script and from a plain source, first without its target
// and then with it. The exit status must follow: 1 when an error is found, 0 when there is nothing
// to say.
TEST(Lint, CommandLineReadsBuiltFilesAndSetsTheStatus) {
  GameFolder game;
  game.script("s_00.kvo", "#CG_COPY 3\n#FILE_JUMP s_01;\n");
  game.file("source.txt", "#CG_COPY 3\n#FILE_JUMP s_01;\n");
  // The output goes into the game's folder so that game.read can fetch it by its bare name.
  const std::string out = game.path() + "/lint.out";
  const std::string command = std::string(KVO_TOOL) + " lint " + game.path() + "/s_00.kvo > " + out;
  // std::system returns a wait status, not the exit code, so WEXITSTATUS has to take the code out
  // of it.
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
  EXPECT_NE(game.read("lint.out").find("s_00.kvo:2:1: error: FILE_JUMP target s_01.kvo is not in the folder"),
            std::string::npos)
      << game.read("lint.out");
  // This is the one change between the two runs: the target of the jump now exists, so the error
  // must go away.
  game.script("s_01.kvo", "#FILE_JUMP s_00;\n");
  // Now both targets are there: a built s_01.kvo and, for the source, its stem.
  const std::string again =
      std::string(KVO_TOOL) + " lint " + game.path() + "/s_00.kvo " + game.path() + "/source.txt > " + out;
  EXPECT_EQ(WEXITSTATUS(std::system(again.c_str())), 0) << game.read("lint.out");
  EXPECT_EQ(game.read("lint.out"), "");
}

// Jump targets are looked up as the engine opens them: Shift-JIS names in
// their CP932 or UTF-8 form, sub-folders, and nothing outside the folder.
TEST(Lint, CommandLineFindsTargetsAsTheEngineDoes) {
  namespace fs = std::filesystem;
  // Two folders: the scripts under test live in the first, and the second holds a script that no
  // jump may reach.
  GameFolder game, outside;
  // The script really exists, so the jumps to x below must be refused for where it lies, not
  // because there is nothing there.
  outside.script("x.kvo", "#FILE_JUMP x;\n");
  // A relative path that climbs out of the game's folder by "..". It leads to the other folder
  // when both have the same parent.
  const std::string beside = "../" + fs::path(outside.path()).filename().string();
  // The names are chosen for their bytes: 十 here, ソ in the next name and 表 in the jump to 表紙 each
  // end in 0x5C in CP932, the code of the backslash. Since sub\s_05 must be read as a path with a
  // separator, a lookup that turned backslashes into slashes in the CP932 bytes would cut these
  // names in two. This file's name is stored in CP932, the next one's in UTF-8, and both must be
  // found from a UTF-8 source.
  game.script(cp932("第十章") + ".kvo", "#FILE_JUMP s_00;\n");
  game.script("ソラ.kvo", "#FILE_JUMP s_00;\n");
  fs::create_directory(game.path() + "/sub");
  game.script("sub/s_05.kvo", "#FILE_JUMP s_00;\n");
  // There is just a source of this name and no built script; the jump to sub/s_06 must still count
  // as found.
  game.file("sub/s_06.txt", "#FILE_JUMP s_00;\n");
  // A link inside the folder that leads out of it. The jump to out/x must be refused though its
  // path has no ".." and does not start at the root.
  fs::create_directory_symlink(outside.path(), game.path() + "/out");
  game.file("j.txt",
            "#FILE_JUMP 第十章;\n#FILE_JUMP ソラ;\n#FILE_JUMP sub/s_05;\n#FILE_JUMP sub\\s_05;\n"
            "#FILE_JUMP sub/s_06;\n#FILE_JUMP 表紙;\n#FILE_JUMP " +
                beside + "/x;\n#FILE_JUMP out/x;\n#FILE_JUMP " + outside.path() + "/x;\n");
  const std::string command = std::string(KVO_TOOL) + " lint " + game.path() + "/j.txt > " + game.path() + "/lint.out";
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
  const std::string j = game.path() + "/j.txt:";
  // Compared whole, so a message for one of the first five lines fails the test too. The three
  // targets outside the folder get the same wording as one that does not exist.
  EXPECT_EQ(game.read("lint.out"), j + "6:1: error: FILE_JUMP target 表紙.kvo is not in the folder\n" + j +
                                       "7:1: error: FILE_JUMP target " + beside + "/x.kvo is not in the folder\n" + j +
                                       "8:1: error: FILE_JUMP target out/x.kvo is not in the folder\n" + j +
                                       "9:1: error: FILE_JUMP target " + outside.path() +
                                       "/x.kvo is not in the folder\n");
}

// A game folder is checked as a whole: each script against the others and
// against the archives' keys, the archives' indices, the data files left
// alone.
TEST(Lint, FolderReportsMissingScriptsPicturesAndMusicOnceEach) {
  GameFolder game;
  // The single background has key 1, so "LOAD_BACK_CG 1 1" in s_00 is good and "LOAD_BACK_CG 2 1"
  // in s_01 is not. The music archive below does the same with key 3 against the 3 and 4 of the
  // two scripts.
  std::vector<ArchiveInput> backgrounds = {{1, flat_bmp(8, 8, 1, 2, 3), "b1"}};
  std::string archive, error;
  ASSERT_TRUE(build_archive(backgrounds, &archive, &error)) << error;
  game.file("11.kvo", archive);
  ASSERT_TRUE(build_archive({{3, "ID3\x03\x00\x00\x00\x00\x00\x00", "m3"}}, &archive, &error)) << error;
  game.file("00.kvo", archive);
  // These 22 bytes are the size that the expected message names; a change of the text changes the
  // number.
  game.file("30.kvo", "too short for an index");
  game.system_data("window_mode=1");
  // The content does not matter: saves are told by a note and left alone, although they end in
  // .kvo like the scripts.
  game.file("SAVE01.kvo", "anything");
  game.file("QSAVE.kvo", "anything");
  game.script("s_00.kvo", "#LOAD_BACK_CG 1 1\n#CG_COPY 0\n#BGM_PLAY 3\n#FILE_JUMP s_01;\n");
  // Three faults in one script, one for each kind of target: picture, music and script. The two
  // spaces before BGM_PLAY move its message to column 3.
  game.script("s_01.kvo", "#LOAD_BACK_CG 2 1\n#CG_COPY 0\n  #BGM_PLAY 4\n#FILE_JUMP s_09;\n");
  const std::string command = std::string(KVO_TOOL) + " lint " + game.path() + " > " + game.path() + "/lint.out";
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
  const std::string d = game.path() + "/";
  // Messages come in the byte order of the file names, digits before capitals before small
  // letters, and the one about the folder itself comes last. The good files 00.kvo, 11.kvo and
  // s_00.kvo give no line. s2_00.kvo is wanted although no script here jumps to it.
  EXPECT_EQ(game.read("lint.out"),
            d + "30.kvo: error: the file is 22 bytes, shorter than an archive's index (12750 bytes)\n" + d +
                "QSAVE.kvo: note: a save file, not a script; not checked\n" + d +
                "SAVE01.kvo: note: a save file, not a script; not checked\n" + d +
                "SYS.kvo: note: the system-data file, not a script; not checked\n" + d +
                "s_01.kvo:1:1: error: LOAD_BACK_CG: archive 11.kvo holds no picture 2\n" + d +
                "s_01.kvo:3:3: error: BGM_PLAY: archive 00.kvo holds no music 4\n" + d +
                "s_01.kvo:4:1: error: FILE_JUMP target s_09.kvo is not in the folder\n" + game.path() +
                ": error: s2_00.kvo, the script of the return to the title, is not in the folder\n");
}

// The title and the map name their scripts, pictures and hover sounds.
TEST(Lint, TitleAndMapNeedTheirScriptsPicturesAndSounds) {
  GameFolder game;
  std::string archive, error;
  // The archive has one picture for the title, 28, and one for the map, 8. The keys left out, 29
  // to 31 and 9 to 12, are those the expected errors list.
  ASSERT_TRUE(build_archive({{28, flat_bmp(8, 8, 1, 2, 3), "t"}, {8, flat_bmp(8, 8, 1, 2, 3), "m"}}, &archive, &error))
      << error;
  game.file("13.kvo", archive);
  game.script("s_00.kvo", "#TITLE_CHECK\n");
  game.script("s_01.kvo", "#MAP_SELECT 1\n");
  game.script("s2_00.kvo", "#TITLE_CHECK\n");
  // Three of the four places of MAP_SELECT 1 get their scripts. s_05 is left out to bring up the
  // warning about the place that a flag can close.
  for (const char* place : {"s_02.kvo", "s_03.kvo", "s_04.kvo"}) game.script(place, "#FILE_JUMP s_01;\n");
  const std::string out = game.path() + "/lint.out";
  // Two scripts are named instead of the folder, so the TITLE_CHECK in s2_00.kvo adds no messages
  // of its own.
  const std::string command =
      std::string(KVO_TOOL) + " lint " + game.path() + "/s_00.kvo " + game.path() + "/s_01.kvo > " + out;
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
  // Both prefixes already hold "error: ", which is why the warning for s_05 is written out in full
  // below.
  const std::string s0 = game.path() + "/s_00.kvo:1:1: error: ", s1 = game.path() + "/s_01.kvo:1:1: error: ";
  std::string expected = s0 + "TITLE_CHECK starts test_01.kvo, which is not in the folder\n";
  for (int key : {29, 30, 31})
    expected += s0 + "TITLE_CHECK: archive 13.kvo holds no picture " + std::to_string(key) + "\n";
  // No 01.kvo was made, so the message tells of the whole archive and gives the sound in brackets,
  // unlike the pictures, whose archive exists but lacks the keys.
  expected += s0 + "TITLE_CHECK: archive 01.kvo is not in the folder (sound 6)\n";
  // s_05's place closes behind flag 14: the script may never be needed.
  expected += game.path() +
              "/s_01.kvo:1:1: warning: MAP_SELECT 1 starts s_05.kvo, which is not in the folder (unless flag 14 "
              "closes the place first)\n";
  for (int key : {9, 10, 11, 12})
    expected += s1 + "MAP_SELECT: archive 13.kvo holds no picture " + std::to_string(key) + "\n";
  expected += s1 + "MAP_SELECT: archive 01.kvo is not in the folder (sound 5)\n";
  EXPECT_EQ(game.read("lint.out"), expected);
}

}  // namespace

namespace {

TEST(Lint, AnEntryOfTheWrongKindIsNamedByWhatItHolds) {
  // The kind is told from the first bytes: the PNG signature, or the ID3 tag that can open an MP3
  // file. The dots are filler, and "plain text" matches no known format.
  const std::string png = "\x89PNG\r\n\x1A\n....", mp3 = "ID3....", other = "plain text";
  const struct {
    // The number of the archive decides which kind it should hold: pictures in 11, music in 0,
    // sounds in 1. It is handed to lint_archive by itself, since the name "a.kvo" gives no hint of
    // it.
    int archive;
    std::string bytes;
    const char* message;
  } cases[] = {
      {11, mp3, "a.kvo: error: entry 1 is MP3 music, not a picture"},
      {11, other, "a.kvo: error: entry 1 is of no format the game reads, not a picture"},
      {0, png, "a.kvo: error: entry 1 is a PNG picture; the music archive holds MP3 files"},
      {1, mp3, "a.kvo: error: entry 1 is MP3 music; the sound archive holds WAVE files"},
  };
  for (const auto& c : cases) {
    std::string archive, problem;
    // Building must succeed with bytes of the wrong kind; it is the linter that has to object. The
    // key 1 given here is the "entry 1" of the messages.
    ASSERT_TRUE(build_archive({{1, c.bytes, "in"}}, &archive, &problem)) << problem;
    EXPECT_EQ(joined(lint_archive("a.kvo", c.archive, archive)), std::string(c.message) + "\n");
  }
}

}  // namespace
