// F5's reload of a game started with --start or --dev: the script file read
// again while the game waits, and played from the last label it passed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/live_replay.h"

namespace {

const char scene[] =
    "\n*ONE:\n#FLAG_COPY 7 3\n一の頁#A\n*TWO:\n二の頁#A\n終わり#A\n*ASK:\n#FLAG_COPY 7 3\n{#SELECT "
    "2\nはい\nいいえ\n/\n/\n}\n";

// An edit that changes every page and moves the labels further down.
const char edited_scene[] =
    "#FLAG_COPY 7 9\n新しい頁#A\n*ONE:\n新しい一の頁#A\n挟んだ頁#A\n*TWO:\n新しい二の頁#A\n*ASK:\n問いの代わり#A\n";

TEST(Reload, F5PlaysTheEditedFileFromTheLastLabelFoundByName) {
  const struct {
    const char* start;
    int clicks;  // pages turned before the edit
    const char* wait;
    const char* before;
    const char* after;
    const char* edit = edited_scene;
  } cases[] = {
      {"scene:*ONE:", 0, "message_waiting", "一の頁", "新しい一の頁"},        // the label --start jumped behind
      {"scene:*ONE:", 1, "message_waiting", "二の頁", "新しい二の頁"},        // the label line the script went over
      {"scene", 0, "message_waiting", "一の頁", "新しい一の頁"},              // *ONE: passed on the way from the start
      {"scene:*ASK:", 0, "choice_waiting", "はい / いいえ", "問いの代わり"},  // the choices let go
      // The label gone from the file: its start.
      {"scene:*ONE:", 1, "message_waiting", "二の頁", "新しい頁", "#FLAG_COPY 8 1\n新しい頁#A\n*ONE:\n#A\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " after " + std::to_string(c.clicks) + " clicks");
    GameFolder game;
    game.script("s_00.kvo", "最初#A\n");
    game.script("scene.kvo", scene);
    ReplayOutcome out;
    out.out_dir = game.path() + "/out";
    LiveReplay replay(game, out.out_dir, {"--start", c.start});
    for (int i = 0; i < c.clicks; ++i) {
      replay.send("until message_waiting\nclick 400 300\n");
      replay.next_line();
    }
    replay.send(std::string("until ") + c.wait + "\n");
    // The text log has a line a page, and one for a set of choices.
    const std::string shown = replay.next_line();
    ASSERT_EQ(shown, c.before);
    // The run now waits for its next event, on the page shown.
    game.script("scene.kvo", c.edit);
    replay.send("key f5\nuntil message_waiting\n");
    EXPECT_EQ(replay.next_line(), c.after);
    replay.send("state a.json\n");
    ASSERT_EQ(replay.finish(), 0);
    const std::string state = out.output("a.json");
    EXPECT_EQ(json_int_array(state, "game_flags")[7], 3) << "the flags are kept, the lines before the label skipped";
    EXPECT_EQ(json_text(state, "page_text"), c.after);
    EXPECT_EQ(json_number(state, "choice_count"), 0);
    EXPECT_EQ(json_number(state, "choice_waiting"), 0);
    EXPECT_EQ(json_number(state, "rollback_depth"), 1) << "no moment of the file as it was is kept";
  }
}

// A run whose F5 does nothing shows its one page once; a reload shows it
// again.
TEST(Reload, F5ReloadsOnlyWithStartOrDevAndOnlyOverAWaitingPage) {
  GameFolder game;
  game.script("s_00.kvo", "#FLAG_COPY 2 1\n頁#A\n");
  const struct {
    const char* arguments;
    const char* events;
    int pages_shown;
  } cases[] = {
      {"", "key f5\nrun 2000\n", 1},
      {"--dev", "key f5\nrun 2000\n", 2},
      {"--start s_00", "key f5\nrun 2000\n", 2},
      {"--dev", "rclick 400 300\nuntil menu_level\nkey f5\nrun 2000\n", 1},  // under the menu
      {"--dev", "key ctrl+f5\nrun 2000\n", 1},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.arguments) + ": " + c.events);
    const std::string log = "pages" + std::to_string(++run) + ".txt";
    const ReplayOutcome r = run_replay(game, std::string("until message_waiting\n") + c.events + "state a.json\n",
                                       std::string(c.arguments) + " --text-log " + game.path() + "/" + log);
    ASSERT_EQ(r.exit_code, 0) << r.error_output;
    const std::string pages = game.read(log);
    int shown = 0;
    for (size_t at = 0; (at = pages.find("頁\n", at)) != std::string::npos; at += 1) ++shown;
    EXPECT_EQ(shown, c.pages_shown) << pages;
  }
}

TEST(Reload, StreamedEventsStopAtABadLine) {
  GameFolder game;
  game.script("s_00.kvo", "頁#A\n");
  int status = -1;
  shell_output("printf 'until message_waiting\\nkey f55\\n' | " + std::string(VELMORA_REPLAY) + " --game " +
                   game.path() + " --out " + game.path() + "/out --events - 2>" + game.path() + "/err.txt",
               &status);
  EXPECT_EQ(status, 2);
  EXPECT_NE(game.read("err.txt").find("-: line 2: unknown key"), std::string::npos) << game.read("err.txt");
}

}  // namespace
