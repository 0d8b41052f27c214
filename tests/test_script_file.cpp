// Script files: scrambling, loading and FILE_JUMP.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "commands/commands.h"
#include "kvo.h"
#include "platform/platform.h"
#include "script/script.h"
#include "support/engine_env.h"
#include "support/fixture.h"

namespace {

// Every byte value that can stand in CP932 text or system data: printable
// ASCII, tab, CR, LF, and every lead, trail and single byte of CP932.
bool can_occur_in_text(unsigned b) {
  if (b == '\t' || b == '\r' || b == '\n') return true;
  return (b >= 0x20 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

TEST(Scramble, KeyBytesNeverMeetTextBytes) {
  for (int k = 0; k < script_key_entries - 1; ++k)
    EXPECT_FALSE(can_occur_in_text(script_key[k] & 0xFF)) << "entry " << k;
}

TEST(Scramble, RoundTripAndCycleOfFive) {
  uint8_t text[] = "abcdefghij";
  scramble_text(text);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(text[i], ("abcdefghij"[i] ^ (script_key[i % 5] & 0xFF))) << i;
  scramble_text(text);
  EXPECT_STREQ(reinterpret_cast<char*>(text), "abcdefghij");
}

class ScriptFiles : public ::testing::Test {
 protected:
  void SetUp() override { reset_engine_for_test(); }

  GameFolder game_;
  InFolder in_{game_.path()};
};

TEST_F(ScriptFiles, OneByteFileHoldsOneScriptByte) {
  game_.file("one.kvo", std::string(1, static_cast<char>('x' ^ script_key[0])));
  load_script("one.kvo");
  EXPECT_EQ(script_buffer[0], 'x');
  EXPECT_EQ(script_buffer[1], 0);
}

TEST_F(ScriptFiles, StoredZeroEndsTheTextAndLongFilesAreCut) {
  std::string bytes = "ab";
  scramble_bytes(reinterpret_cast<uint8_t*>(bytes.data()), 2);
  game_.file("zero.kvo", bytes + std::string(1, '\0') + "junk");
  load_script("zero.kvo");
  EXPECT_STREQ(reinterpret_cast<char*>(script_buffer), "ab");

  std::string big(300000, ' ');
  scramble_bytes(reinterpret_cast<uint8_t*>(big.data()), big.size());
  game_.file("big.kvo", big);
  load_script("big.kvo");
  EXPECT_EQ(std::strlen(reinterpret_cast<char*>(script_buffer)), script_text_limit);
}

TEST_F(ScriptFiles, MissingFileGivesAnEmptyScript) {
  set_script_text("#FLAG_COPY 1 1");
  load_script("nothing.kvo");
  EXPECT_EQ(script_buffer[0], 0);
  EXPECT_EQ(script_cursor, 0u);
}

TEST_F(ScriptFiles, FileJumpBuildsTheNameAndStartsTheNewScript) {
  game_.script("s_05.kvo", "#FLAG_COPY 7 5\r\n");
  std::filesystem::create_directory(game_.path() + "/sub");
  game_.script("sub/s_05.kvo", "#FLAG_COPY 7 6\r\n");
  game_.script("C:s_05.kvo", "#FLAG_COPY 7 8\r\n");
  // Beside the game folder, a folder of scripts that no name may reach.
  GameFolder outside;
  outside.script("s_05.kvo", "#FLAG_COPY 7 9\r\n");
  const std::string beside = "../" + std::filesystem::path(outside.path()).filename().string();
  std::filesystem::create_directory_symlink(outside.path(), game_.path() + "/out");
  std::filesystem::create_directory_symlink("sub", game_.path() + "/in");
  struct Case {
    std::string jump;
    const char* name;
    int flag;
  } cases[] = {
      {"#FILE_JUMP s_05;", "s_05.kvo", 5},
      {"#FILE_JUMP\r\n s _ 0 5 ;", "s_05.kvo", 5},
      {"#FILE_JUMP sub/s_05;", "sub/s_05.kvo", 6},
      {"#FILE_JUMP sub\\s_05;", "sub\\s_05.kvo", 6},
      {"#FILE_JUMP in/s_05;", "in/s_05.kvo", 6},  // a link that stays in the folder
      {"#FILE_JUMP ../s_05;", "../s_05.kvo", 0},  // would leave the folder
      {"#FILE_JUMP " + beside + "/s_05;", nullptr, 0},
      {"#FILE_JUMP sub/../" + beside + "/s_05;", nullptr, 0},
      {"#FILE_JUMP sub\\..\\s_05;", "sub\\..\\s_05.kvo", 0},  // ".." is refused even when it stays inside
      {"#FILE_JUMP out/s_05;", "out/s_05.kvo", 0},            // a link out of the folder
      {"#FILE_JUMP /tmp/s_05;", "/tmp/s_05.kvo", 0},          // absolute
      {"#FILE_JUMP " + outside.path() + "/s_05;", nullptr, 0},
      {"#FILE_JUMP C:s_05;", "C:s_05.kvo", 0},                                           // a drive
      {"#FILE_JUMP s_05", "s_05.kvo", 0},                                                // no ';' before the end
      {"#FILE_JUMP s_05AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA;", nullptr, 0},  // too long
  };
  for (const Case& c : cases) {
    reset_engine_for_test();
    set_script_text(c.jump);
    interpreter_step();
    if (c.name) {
      EXPECT_STREQ(script_file_name, c.name) << c.jump;
    }
    EXPECT_LT(std::strlen(script_file_name), script_file_name_size);
    EXPECT_EQ(script_cursor, 0u) << c.jump;
    for (int i = 0; i < 100 && script_buffer[script_cursor]; ++i) interpreter_step();
    EXPECT_EQ(game_flags[7], c.flag) << c.jump;
  }
}

// A thread swaps the sub-folder of a script with a link to a folder
// outside, again and again, while the script is opened: whatever the moment
// of the swap, what is opened is read from inside the game folder or not at
// all. Bounded by a few seconds of tries.
TEST_F(ScriptFiles, OpenHoldsAgainstAFolderSwappedForALink) {
  std::filesystem::create_directory(game_.path() + "/sub");
  game_.file("sub/x.kvo", "inside");
  GameFolder outside;
  outside.file("x.kvo", "outside");
  std::filesystem::create_directory_symlink(outside.path(), game_.path() + "/link");
  std::atomic<bool> stop{false};
  std::atomic<long> swaps{0};
  std::thread swapper([&] {
    while (!stop) {
      if (::renameat2(AT_FDCWD, "sub", AT_FDCWD, "link", RENAME_EXCHANGE) == 0) ++swaps;
    }
  });
  long inside_reads = 0, outside_reads = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (long tries = 0; tries < 200000 && outside_reads == 0 && std::chrono::steady_clock::now() < until; ++tries) {
    const int file = plat_game_file_open("sub/x.kvo");
    if (file < 0) continue;
    char bytes[16] = {};
    plat_file_read(file, bytes, sizeof bytes - 1);
    plat_file_close(file);
    ++(std::string(bytes) == "inside" ? inside_reads : outside_reads);
  }
  stop = true;
  swapper.join();
  EXPECT_EQ(outside_reads, 0);
  EXPECT_GT(inside_reads, 0);
  EXPECT_GT(swaps.load(), 0);
}

// 十 (8F 5C), ソ (83 5C) and 表 (95 5C) end in the byte of a backslash,
// which in these names is no separator. A game unpacked on Linux keeps its names in
// UTF-8; the CP932 name is taken first when both are there.
TEST_F(ScriptFiles, FileJumpFindsShiftJisNamesStoredInCp932OrUtf8) {
  struct Case {
    const char* name;
    bool cp932_file, utf8_file;
    int flag;
  } cases[] = {
      {"第十章", true, false, 1},  {"第十章", false, true, 2},   {"ソラ", true, false, 1},
      {"ソラ", false, true, 2},    {"ソラ", true, true, 1},      {"表/ソラ", true, false, 1},
      {"表/ソラ", false, true, 2}, {"表\\ソラ", false, true, 2}, {"ソラ", false, false, 0},
  };
  for (const Case& c : cases) {
    GameFolder game;
    InFolder in(game.path());
    std::string on_disk = c.name;
    std::replace(on_disk.begin(), on_disk.end(), '\\', '/');
    for (const std::string& stored : {c.cp932_file ? cp932(on_disk) : "", c.utf8_file ? on_disk : ""}) {
      if (stored.empty()) continue;
      std::filesystem::create_directories(std::filesystem::path(game.path() + "/" + stored).parent_path());
      game.script(stored + ".kvo", stored == on_disk ? "#FLAG_COPY 7 2\r\n" : "#FLAG_COPY 7 1\r\n");
    }
    reset_engine_for_test();
    set_script_text(std::string("#FILE_JUMP ") + c.name + ";");
    interpreter_step();
    EXPECT_EQ(std::string(script_file_name), cp932(std::string(c.name) + ".kvo")) << c.name;
    for (int i = 0; i < 10 && script_buffer[script_cursor]; ++i) interpreter_step();
    EXPECT_EQ(game_flags[7], c.flag) << c.name << " " << c.cp932_file << c.utf8_file;
  }
}

// The program itself, run in its folder, reaches a script in a sub-folder
// whose names are stored in UTF-8.
TEST(ScriptFileReplay, FileJumpReachesUtf8NamesInSubFolders) {
  GameFolder game;
  game.script("s_00.kvo", "#FILE_JUMP 第十章\\ソラ;\r\n");
  std::filesystem::create_directory(game.path() + "/第十章");
  game.script("第十章/ソラ.kvo", "#FLAG_COPY 7 3\r\n");
  const ReplayOutcome r = run_replay(game, "run 100\nstate s.json\n");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  const std::string state = r.output("s.json");
  EXPECT_EQ(json_text(state, "script_file_name"), "第十章\\\\ソラ.kvo");
  const std::vector<long long> flags = json_int_array(state, "game_flags");
  ASSERT_GT(flags.size(), 7u);
  EXPECT_EQ(flags[7], 3);
}

// A FIFO in a game's place is read as a missing file: nothing waits for a
// writer that never comes. Flag 1 shows how far the first script got.
TEST(ScriptFileReplay, FifosReadAsMissingFiles) {
  const struct {
    const char* fifo;
    const char* script;  // s_00 (none when the FIFO stands in its place)
    int flag;
  } cases[] = {
      {"s_00.kvo", nullptr, 0},
      {"next.kvo", "#FLAG_COPY 1 1\r\n#FILE_JUMP next;\r\n", 1},
      {"11.kvo", "#LOAD_BACK_CG 1 1\r\n#FLAG_COPY 1 2\r\n", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fifo);
    GameFolder game;
    if (c.script) game.script("s_00.kvo", c.script);
    ASSERT_EQ(::mkfifo((game.path() + "/" + c.fifo).c_str(), 0644), 0);
    const ReplayOutcome r = run_replay(game, "run 100\nstate s.json\n", "--timeout 10000");
    ASSERT_EQ(r.exit_code, 0) << r.error_output;
    EXPECT_EQ(json_int_array(r.output("s.json"), "game_flags").at(1), c.flag);
  }
}

TEST(KvoScript, BuildWritesCrlfCp932AndDumpReadsItBack) {
  std::string built, error;
  ASSERT_TRUE(build_script("#WAIT 1\n日本語\r\n", "x.txt", &built, &error)) << error;
  EXPECT_EQ(unscramble_script(built), "#WAIT 1\r\n" + cp932("日本語") + "\r\n");
  EXPECT_EQ(dump_script(built), "#WAIT 1\r\n日本語\r\n");
  // A byte-order mark at the start is not part of the text.
  std::string with_mark;
  ASSERT_TRUE(build_script("\xEF\xBB\xBF#WAIT 1\n日本語\r\n", "x.txt", &with_mark, &error)) << error;
  EXPECT_EQ(with_mark, built);
}

TEST(KvoScript, RefusesTextThatHasNoScriptForm) {
  struct Case {
    const char* source;
    const char* message_start;
  } cases[] = {
      {"ok\nbad 😀 here\n", "in.txt:2:5: "},
      {"a\x01\n", "in.txt:1:2: "},
      {"\n\n  \x7f", "in.txt:3:3: "},
      {"\xEF\xBB\xBFz\x01\n", "in.txt:1:2: "},  // the byte-order mark takes no column
  };
  for (const Case& c : cases) {
    std::string built, error;
    EXPECT_FALSE(build_script(c.source, "in.txt", &built, &error)) << c.source;
    EXPECT_EQ(error.rfind(c.message_start, 0), 0u) << error;
  }
}

// Each line that cannot be built is told, once.
TEST(KvoScript, CommandLineWritesNoFileOnError) {
  GameFolder folder;
  folder.file("bad.txt", "絵文字😀😀\nよい行\n\x01😀\n");
  const std::string bad = folder.path() + "/bad.txt";
  const std::string command = std::string(KVO_TOOL) + " script build " + bad + " -o " + folder.path() + "/out.kvo 2>" +
                              folder.path() + "/err.txt";
  EXPECT_NE(std::system(command.c_str()), 0);
  EXPECT_EQ(folder.read("err.txt"),
            bad + ":1:4: error: character has no Shift-JIS (CP932) form (and 1 more on this line)\n" + bad +
                ":3:1: error: control byte 0x01 is not allowed in a script (and 1 more on "
                "this line)\n");
  EXPECT_FALSE(folder.exists("out.kvo"));
  EXPECT_TRUE(temporary_files(folder.path()).empty());
}

}  // namespace

// A test launcher: --start begins at another script, behind one of its
// labels, with every flag 0 and the settings of SYS.kvo, where s_00 would
// have loaded them itself.
TEST(StartPoint, BeginsAtTheScriptAndLabelGivenWithTheSettingsOfTheGame) {
  GameFolder game;
  game.script("s_00.kvo", "#FLAG_COPY 5 1\n最初#A\n");
  game.script("scene.kvo", "#FLAG_COPY 6 1\n前の頁#A\n*LATER:\n後の頁#A\n");
  game.system_data("text_speed_choice=4");
  const struct {
    const char* start;
    const char* page;
  } cases[] = {{"scene", "前の頁"}, {"scene.kvo:*LATER:", "後の頁"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    const ReplayOutcome r =
        run_replay(game, "until message_waiting\nstate a.json\n", std::string("--start '") + c.start + "'");
    ASSERT_EQ(r.exit_code, 0) << r.error_output;
    const std::string a = r.output("a.json");
    EXPECT_EQ(json_text(a, "page_text"), c.page);
    EXPECT_EQ(json_text(a, "script_file_name"), "scene.kvo");
    EXPECT_EQ(json_number(a, "text_speed"), 35) << "the settings of SYS.kvo were not applied";
    EXPECT_EQ(json_int_array(a, "game_flags")[5], 0);
  }
  for (const char* refused : {"", ".kvo", "scene:LATER:", "scene:*LATER"}) {
    const ReplayOutcome r = run_replay(game, "", std::string("--start '") + refused + "'");
    EXPECT_EQ(r.exit_code, 2) << refused;
  }
  const ReplayOutcome missing = run_replay(game, "", "--start elsewhere");
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_NE(missing.error_output.find("it has no elsewhere.kvo"), std::string::npos) << missing.error_output;
}
