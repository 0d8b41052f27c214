// kvo save: a slot file the game wrote comes back byte for byte through
// dump and write, and bad input is refused without a file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "kvo.h"
#include "support/fixture.h"
#include "support/save_fixture.h"

namespace {

// The exit code is the whole result: both output streams are discarded, and a run that did not
// exit normally gives -1, which matches no expected code. The shell splits the arguments, so paths
// passed in must hold no spaces.
int kvo(const std::string& arguments) {
  const int status = std::system((std::string(KVO_TOOL) + " " + arguments + " 2>/dev/null >/dev/null").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The replay runs with a fixed clock, so the time stamp in the dump can be compared with a
// literal.
TEST(KvoSave, ASaveOfTheGameComesBackByteForByteThroughDumpAndWrite) {
  GameFolder game;
  save_fixture_game(game);
  // Saved while the choices wait: the first choice holds a comma.
  const ReplayOutcome r = run_replay(game,
                                     "until message_waiting\nclick 400 300\nrun 20\nuntil message_waiting\nclick "
                                     "400 300\nuntil choice_waiting\n" +
                                         save_into(4),
                                     "--now 2026-08-03T14:05");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  const std::string dump = game.path() + "/dump.json", copy = game.path() + "/copy.kvo";
  ASSERT_EQ(std::system((std::string(KVO_TOOL) + " save dump " + game.path() + "/SAVE04.kvo > " + dump).c_str()), 0);
  const std::string json = game.read("dump.json");
  EXPECT_EQ(json_text(json, "time_stamp"), "08/03(14:05)");
  // 2 is the state of a game saved at its choices; a waiting page has 1.
  EXPECT_EQ(json_number(json, "resume_state"), 2);
  EXPECT_EQ(json_number(json, "choice_count"), 2);
  EXPECT_NE(json.find("\"choice_texts\": [\"Left, go\", \"Right\", \"\", \"\"]"), std::string::npos) << json;
  EXPECT_EQ(json_int_array(json, "game_flags").size(), 201u);
  EXPECT_EQ(kvo("save write " + dump + " -o " + copy), 0);
  // Compared inside EXPECT_TRUE so that a mismatch does not print two binary files.
  EXPECT_TRUE(game.read("copy.kvo") == game.read("SAVE04.kvo"));

  // A file that ends early dumps what it holds and says so.
  game.file("short.kvo", game.read("SAVE04.kvo").substr(0, 60));
  EXPECT_EQ(kvo("save dump " + game.path() + "/short.kvo"), 1);
}

TEST(KvoSave, WriteRefusesBadInputAndWritesNothing) {
  const char* const bad[] = {
      "[]",
      "{\"resume_state\": 3}",
      "{\"unknown\": 1}",
      "{\"back_key\": \"1\"}",
      "{\"back_key\": 4294967296}",
      "{\"back_key\": 1.5}",
      "{\"time_stamp\": \"12345678901234\"}",
      "{\"time_stamp\": \"01,02\"}",
      "{\"script_file_name\": \""
      "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
      "\"}",
      "{\"page_text\": \"\\u00e9\"}",
      "{\"choice_texts\": [\"a\", \"b\"]}",
      "{\"game_flags\": [1, 2, 3]}",
      "{\"page_text\": \"x\"",
      "{\"page_text\": \"a\\u0000b\"}",
  };
  GameFolder folder;
  // Every input is tried twice: through build_save, which must also give a reason, and through the
  // tool, which must exit with 2 and leave no output file.
  for (const char* json : bad) {
    std::string out, error;
    EXPECT_FALSE(build_save(json, &out, &error)) << json;
    EXPECT_FALSE(error.empty()) << json;
    folder.file("in.json", json);
    EXPECT_EQ(kvo("save write " + folder.path() + "/in.json -o " + folder.path() + "/out.kvo"), 2) << json;
    EXPECT_FALSE(folder.exists("out.kvo")) << json;
  }
  // The counterpart that must pass: page text may hold a comma, which a time stamp may not, and
  // unused choices are given as empty strings to make up the four.
  std::string out, error;
  EXPECT_TRUE(
      build_save("{\"page_text\": \"ページ, です\", \"choice_texts\": [\"a\", \"\", \"\", \"\"]}", &out, &error))
      << error;
}

}  // namespace
