// Script files: scrambling, loading and FILE_JUMP.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "commands/commands.h"
#include "kvo.h"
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
  struct Case {
    const char* jump;
    const char* name;
    int flag;
  } cases[] = {
      {"#FILE_JUMP s_05;", "s_05.kvo", 5},
      {"#FILE_JUMP\r\n s _ 0 5 ;", "s_05.kvo", 5},
      {"#FILE_JUMP ../s_05;", "../s_05.kvo", 0},                                         // would leave the folder
      {"#FILE_JUMP /tmp/s_05;", "/tmp/s_05.kvo", 0},                                     // absolute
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

TEST(KvoScript, BuildWritesCrlfCp932AndDumpReadsItBack) {
  std::string built, error;
  ASSERT_TRUE(build_script("#WAIT 1\n日本語\r\n", "x.txt", &built, &error)) << error;
  EXPECT_EQ(unscramble_script(built), "#WAIT 1\r\n" + cp932("日本語") + "\r\n");
  EXPECT_EQ(dump_script(built), "#WAIT 1\r\n日本語\r\n");
}

TEST(KvoScript, RefusesTextThatHasNoScriptForm) {
  struct Case {
    const char* source;
    const char* message_start;
  } cases[] = {
      {"ok\nbad 😀 here\n", "in.txt:2:5: "},
      {"a\x01\n", "in.txt:1:2: "},
      {"\n\n  \x7f", "in.txt:3:3: "},
  };
  for (const Case& c : cases) {
    std::string built, error;
    EXPECT_FALSE(build_script(c.source, "in.txt", &built, &error)) << c.source;
    EXPECT_EQ(error.rfind(c.message_start, 0), 0u) << error;
  }
}

TEST(KvoScript, CommandLineWritesNoFileOnError) {
  GameFolder folder;
  folder.file("bad.txt", "絵文字😀\n");
  const std::string command = std::string(KVO_TOOL) + " script build " + folder.path() + "/bad.txt -o " +
                              folder.path() + "/out.kvo 2>/dev/null";
  EXPECT_NE(std::system(command.c_str()), 0);
  EXPECT_FALSE(folder.exists("out.kvo"));
  EXPECT_FALSE(folder.exists("out.kvo.tmp"));
}

}  // namespace
