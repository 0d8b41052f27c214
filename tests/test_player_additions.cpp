// What a player adds to the game's own input: Ctrl held skipping the pages
// read in an earlier run, Tab's skip, the auto mode, the hidden window, the
// screenshot, a controller's buttons and the text log, as velmora-replay
// delivers them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/common/pad.h"
#include "support/fixture.h"

namespace {

namespace fs = std::filesystem;

const char pages[] =
    "一のページ#A\r\n二のページ#A\r\n三のページ#A\r\n四のページ#A\r\n{#SELECT 2\r\n右へ\r\n左へ\r\n/\r\n/\r\n}\r\n"
    "#WAIT 100000\r\n";

std::string page_of(const std::string& state) { return json_text(state, "page_text"); }

// A run that reads the first three pages (the third is on screen as it
// ends) and keeps what it read in the user folder.
void read_three_pages(const GameFolder& game, const std::string& user) {
  const ReplayOutcome first = run_replay(game,
                                         "until message_waiting\nclick 300 100\nuntil message_waiting\nclick 300 100\n"
                                         "until message_waiting\nanswer yes\nclose\nuntil exit 1000\n",
                                         "--user-data " + user);
  ASSERT_EQ(first.exit_code, 0) << first.error_output;
  ASSERT_TRUE(fs::exists(user + "/read_pages.txt"));
}

const char* const hold_ctrl =
    "until message_waiting\npress ctrl\nrun 300\nstate held.json\nrelease ctrl\nrun 50\n"
    "state let_go.json\n";

TEST(CtrlSkip, SkipsThePagesReadInAnEarlierRunAndStopsAtTheFirstUnreadOne) {
  GameFolder game, user;
  game.script("s_00.kvo", pages);
  read_three_pages(game, user.path());

  const ReplayOutcome second = run_replay(game, hold_ctrl, "--user-data " + user.path());
  ASSERT_EQ(second.exit_code, 0) << second.error_output;
  const std::string held = second.output("held.json");
  EXPECT_EQ(page_of(held), "四のページ");
  EXPECT_EQ(json_number(held, "message_waiting"), 1);
  EXPECT_EQ(json_number(held, "skip_mode"), 0);
  EXPECT_EQ(json_number(held, "ctrl_skip"), 1);
  EXPECT_EQ(json_number(held, "page_was_read"), 0);
  EXPECT_EQ(json_number(held, "read_pages"), 4);
  EXPECT_EQ(json_number(second.output("let_go.json"), "ctrl_skip"), 0);

  // Without the memory nothing was read, and Ctrl skips nothing.
  const ReplayOutcome fresh = run_replay(game, hold_ctrl);
  ASSERT_EQ(fresh.exit_code, 0) << fresh.error_output;
  EXPECT_EQ(page_of(fresh.output("held.json")), "一のページ");
}

// The memory kept in a folder whose path is longer than any one name may
// be comes back; a memory that cannot be read (a link in its place) is not
// read through the link, nor written over.
TEST(CtrlSkip, TheMemoryComesBackFromALongPathAndOneThatCannotBeReadIsLeftAsItIs) {
  GameFolder game, user;
  game.script("s_00.kvo", pages);
  std::string deep = user.path();
  while (deep.size() < 262) deep += "/" + std::string(40, 'd');
  read_three_pages(game, deep);
  const ReplayOutcome again = run_replay(game, hold_ctrl, "--user-data " + deep);
  ASSERT_EQ(again.exit_code, 0) << again.error_output;
  EXPECT_EQ(page_of(again.output("held.json")), "四のページ");

  // A link to a file of the player's that is no memory at all.
  GameFolder linked;
  linked.file("secret", "not a page\n");
  std::error_code error;
  fs::create_symlink(linked.path() + "/secret", user.path() + "/read_pages.txt", error);
  ASSERT_FALSE(error) << error.message();
  const ReplayOutcome through = run_replay(game,
                                           "until message_waiting\nclick 300 100\nuntil message_waiting\nanswer yes\n"
                                           "close\nuntil exit 1000\n",
                                           "--user-data " + user.path());
  ASSERT_EQ(through.exit_code, 0) << through.error_output;
  EXPECT_TRUE(fs::is_symlink(user.path() + "/read_pages.txt")) << "the memory was written over";
  EXPECT_EQ(linked.read("secret"), "not a page\n");
}

TEST(CtrlSkip, WithSkipUnreadGoesOnToTheChoicesAndReleasingEndsIt) {
  GameFolder game;
  game.script("s_00.kvo", pages);
  const ReplayOutcome r = run_replay(game, hold_ctrl, "--skip-unread");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  const std::string held = r.output("held.json");
  EXPECT_EQ(json_number(held, "choice_waiting"), 1);
  EXPECT_EQ(json_number(held, "skip_mode"), 0);  // the choices end every skip
  EXPECT_EQ(json_number(held, "text_speed"), 20);

  // Let go on a page, Ctrl's skip ends there and the speed comes back.
  const ReplayOutcome midway = run_replay(
      game, "until message_waiting\npress ctrl\nrun 1\nrelease ctrl\nrun 20\nstate let_go.json\n", "--skip-unread");
  ASSERT_EQ(midway.exit_code, 0) << midway.error_output;
  const std::string let_go = midway.output("let_go.json");
  EXPECT_EQ(json_number(let_go, "skip_mode"), 0);
  EXPECT_EQ(json_number(let_go, "text_speed"), 20);
  // It stopped on the next page, short of the choices a skip would reach.
  EXPECT_EQ(page_of(let_go), "二のページ");
  EXPECT_EQ(json_number(let_go, "choice_waiting"), 0);
}

TEST(TabSkip, SwitchesTheSkipOnUntilTheChoicesAndOffAgain) {
  GameFolder game;
  game.script("s_00.kvo", pages);
  const ReplayOutcome r = run_replay(game,
                                     "until message_waiting\nkey tab\nrun 1\nstate on.json\nuntil choice_waiting 5000\n"
                                     "state choices.json\n");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  EXPECT_EQ(json_number(r.output("on.json"), "skip_mode"), 1);
  EXPECT_EQ(json_number(r.output("choices.json"), "skip_mode"), 0);

  const ReplayOutcome off = run_replay(game, "until message_waiting\nkey tab\nkey tab\nrun 200\nstate off.json\n");
  ASSERT_EQ(off.exit_code, 0) << off.error_output;
  const std::string state = off.output("off.json");
  EXPECT_EQ(json_number(state, "skip_mode"), 0);
  EXPECT_EQ(json_number(state, "text_speed"), 20);
  // The first Tab wiped the first page; the second stopped the skip, so the
  // next page waits instead of the choices.
  EXPECT_EQ(json_number(state, "message_waiting"), 1);
  EXPECT_EQ(page_of(state), "二のページ");
}

TEST(AutoMode, TurnsPagesAfterAPauseButNeverTheChoices) {
  GameFolder game;
  game.script("s_00.kvo", pages);
  // 1.5 s and 60 ms for each of the page's five characters; the loop that
  // sleeps while nothing changes wakes for the turn too.
  for (const char* arguments : {"", "--idle-wait"}) {
    SCOPED_TRACE(arguments);
    const ReplayOutcome r = run_replay(game,
                                       "until message_waiting\nkey a\nrun 1700\nstate before.json\nrun 200\n"
                                       "until message_waiting\nstate turned.json\nuntil choice_waiting 20000\n"
                                       "run 5000\nstate choices.json\nkey a\nrun 5\nstate off.json\n",
                                       arguments);
    ASSERT_EQ(r.exit_code, 0) << r.error_output;
    EXPECT_EQ(page_of(r.output("before.json")), "一のページ");
    EXPECT_EQ(json_number(r.output("before.json"), "auto_mode"), 1);
    EXPECT_EQ(page_of(r.output("turned.json")), "二のページ");
    EXPECT_EQ(json_number(r.output("choices.json"), "choice_waiting"), 1);
    EXPECT_EQ(json_number(r.output("off.json"), "auto_mode"), 0);
  }
}

TEST(AutoMode, ShowsItsMarkOnlyWhileOn) {
  GameFolder game;
  game.script("s_00.kvo", pages);
  const ReplayOutcome r = run_replay(game,
                                     "until message_waiting\nshot plain.png\nkey a\nrun 5\nshot on.png\nkey a\nrun 5\n"
                                     "shot off.png\n");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  EXPECT_TRUE(r.output("on.png") != r.output("plain.png"));
  EXPECT_TRUE(r.output("off.png") == r.output("plain.png"));
}

TEST(HiddenWindow, ShowsTheSceneAloneAndAnyClickBringsThePageBackWithoutGoingOn) {
  GameFolder game;
  game.script("s_00.kvo", pages);
  for (const char* hide : {"key h", "mclick 300 100", "pad back"}) {
    SCOPED_TRACE(hide);
    const ReplayOutcome r = run_replay(game, std::string("until message_waiting\nshot page.png\n") + hide +
                                                 "\nrun 5\nshot hidden.png\nstate hidden.json\nclick 300 100\nrun 5\n"
                                                 "shot back.png\nstate back.json\n");
    ASSERT_EQ(r.exit_code, 0) << r.error_output;
    EXPECT_EQ(json_number(r.output("hidden.json"), "window_hidden"), 1);
    EXPECT_TRUE(r.output("hidden.png") != r.output("page.png"));
    const std::string back = r.output("back.json");
    EXPECT_EQ(json_number(back, "window_hidden"), 0);
    EXPECT_EQ(json_number(back, "message_waiting"), 1);
    EXPECT_EQ(page_of(back), "一のページ");
    EXPECT_TRUE(r.output("back.png") == r.output("page.png"));
  }
}

TEST(Screenshot, SAndPrintWriteThePictureAndSayWhere) {
  GameFolder game;
  game.script("s_00.kvo", pages);
  const ReplayOutcome r = run_replay(game, "until message_waiting\nshot page.png\nkey s\nrun 10\nkey print\nrun 5\n");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  int written = 0;
  for (const auto& entry : fs::directory_iterator(r.out_dir)) {
    const std::string name = entry.path().filename().string();
    if (name.find("-t") == std::string::npos || entry.path().extension() != ".png") continue;
    ++written;
    EXPECT_TRUE(r.output(name) == r.output("page.png")) << name;
    EXPECT_NE(r.error_output.find("screenshot saved to " + entry.path().string()), std::string::npos) << name;
  }
  EXPECT_EQ(written, 2);
}

TEST(Controller, PlaysThePagesOpensAndClosesTheMenuAndMovesThePointer) {
  GameFolder game;
  game.script("s_00.kvo", pages);
  const ReplayOutcome r =
      run_replay(game,
                 "until message_waiting\nmove 300 100\npad a\nuntil message_waiting\nstate next.json\n"
                 "pad start\nrun 5\nstate menu.json\npad b\nrun 5\nstate closed.json\n"
                 "pad down\npad right\nrun 5\nstate moved.json\npad lb\nrun 5\nstate backlog.json\n");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  EXPECT_EQ(page_of(r.output("next.json")), "二のページ");
  EXPECT_EQ(json_number(r.output("menu.json"), "menu_level"), 1);
  EXPECT_EQ(json_number(r.output("closed.json"), "menu_level"), 0);
  EXPECT_EQ(json_number(r.output("closed.json"), "message_waiting"), 1);
  const std::vector<long long> mouse = json_int_array(r.output("moved.json"), "mouse");
  ASSERT_EQ(mouse.size(), 2u);
  EXPECT_EQ(mouse[0], 308);
  EXPECT_EQ(mouse[1], 108);
  EXPECT_EQ(json_number(r.output("backlog.json"), "backlog_open"), 1);
}

// The stick's speed grows from the dead zone's edge to the top speed, and
// the fractions of a pixel add up over the steps.
TEST(Controller, TheStickMovesThePointerAsFarAsItIsPushed) {
  const int half = stick_dead_zone + (32767 - stick_dead_zone) / 2;
  const struct {
    int axis, steps, step_ms, pixels;
  } cases[] = {
      {0, 100, 10, 0},         {stick_dead_zone - 1, 100, 10, 0},    {32767, 1, 1000, stick_top_speed},
      {-32768, 100, 10, -600}, {half, 100, 10, stick_top_speed / 2}, {half, 1000, 1, stick_top_speed / 2},
  };
  for (const auto& c : cases) {
    double carry = 0;
    int moved = 0;
    for (int i = 0; i < c.steps; ++i) moved += stick_motion(c.axis, c.step_ms, &carry);
    EXPECT_NEAR(moved, c.pixels, 1) << c.axis << " in " << c.steps << " steps of " << c.step_ms << " ms";
  }
}

TEST(TextLog, HoldsEachPageAsShownAndTheChoices) {
  GameFolder game, logs;
  game.script("s_00.kvo",
              "一の$Rページ#A\r\n二のページ#A\r\n{#SELECT 2\r\n右へ\r\n左へ\r\n/\r\n/\r\n}\r\n#WAIT 100000\r\n");
  const std::string log = logs.path() + "/text.txt";
  const ReplayOutcome r = run_replay(game,
                                     "until message_waiting\nclick 300 100\nuntil message_waiting\nclick 300 100\n"
                                     "until choice_waiting\n",
                                     "--text-log " + log);
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  EXPECT_EQ(logs.read("text.txt"), "一の\nページ\n二のページ\n右へ\n左へ\n");
}

}  // namespace
