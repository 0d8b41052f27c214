// What a player adds to the game's own input: Ctrl held skipping the pages
// read in an earlier run, Tab's skip, the auto mode, the hidden window, the
// screenshot, a controller's buttons and the text log, as velmora-replay
// delivers them.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/common/pad.h"
#include "support/audio_fixture.h"
#include "support/fixture.h"
#include "support/pictures.h"
#include "support/save_fixture.h"

namespace {

namespace fs = std::filesystem;

// Four pages of five characters each, every one ended by #A, then a choice of two. The tests tell
// how far a run got by the page's text, and the auto mode's timing counts on the five characters,
// so a change to the text reaches into the expectations below.
const char pages[] =
    "一のページ#A\r\n二のページ#A\r\n三のページ#A\r\n四のページ#A\r\n{#SELECT 2\r\n右へ\r\n左へ\r\n/\r\n/\r\n}\r\n"
    "#WAIT 100000\r\n";

// The text of the page on screen in a saved state, without the #A that ends it in the script.
std::string page_of(const std::string& state) { return json_text(state, "page_text"); }

// A run that reads the first three pages (the third is on screen as it
// ends) and keeps what it read in the user folder.
void read_three_pages(const GameFolder& game, const std::string& user) {
  // Three waits but only two clicks: the third page is shown and never clicked away, yet it must
  // count as read, since the later run is expected to skip it as well. The answer is given before
  // the close that asks for it. The function has to return void, because gtest's ASSERT macros
  // leave by a plain return.
  const ReplayOutcome first = run_replay(game,
                                         "until message_waiting\nclick 300 100\nuntil message_waiting\nclick 300 100\n"
                                         "until message_waiting\nanswer yes\nclose\nuntil exit 1000\n",
                                         "--user-data " + user);
  ASSERT_EQ(first.exit_code, 0) << first.error_output;
  // The next run can only skip from what this file keeps, so its absence is reported here and not
  // as a puzzling failure later.
  ASSERT_TRUE(fs::exists(user + "/read_pages.txt"));
}

const char* const hold_ctrl =
    "until message_waiting\npress ctrl\nrun 500\nstate held.json\nrelease ctrl\nrun 50\n"
    "state let_go.json\n";

// The earlier run leaves three pages read, so the skip passes those and rests on the fourth. There
// skip_mode is already 0 while ctrl_skip stays 1, because the key is still down. The fourth page
// counts in read_pages (3 + 1 = 4) once shown, but page_was_read is 0, as no earlier run had read
// it.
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
  const ReplayOutcome midway =
      run_replay(game, "until message_waiting\npress ctrl\nuntil ctrl_skip\nrelease ctrl\nrun 20\nstate let_go.json\n",
                 "--skip-unread");
  ASSERT_EQ(midway.exit_code, 0) << midway.error_output;
  const std::string let_go = midway.output("let_go.json");
  EXPECT_EQ(json_number(let_go, "skip_mode"), 0);
  EXPECT_EQ(json_number(let_go, "text_speed"), 20);
  // It stopped on the next page, short of the choices a skip would reach.
  EXPECT_EQ(page_of(let_go), "二のページ");
  EXPECT_EQ(json_number(let_go, "choice_waiting"), 0);
}

// Ctrl skips only once it has been held alone for a moment: Ctrl+C on its
// way skips nothing and copies the page that was on screen when Ctrl went
// down, as does a Ctrl+C after a hold that skipped.
TEST(CtrlSkip, WaitsAMomentSoThatCtrlCCopiesThePageAndSkipsNothing) {
  GameFolder game, user;
  game.script("s_00.kvo", pages);
  read_three_pages(game, user.path());
  const struct {
    const char* events;
    const char* page;       // the page that waits afterwards
    const char* clipboard;  // what Ctrl+C copied
  } cases[] = {
      {"press ctrl\nrun 50\nkey ctrl+c\nrun 300\nrelease ctrl", "一のページ", "一のページ"},
      {"press ctrl\nrun 150\nrelease ctrl\nrun 300\nkey ctrl+c", "一のページ", "一のページ"},
      {"press ctrl\nrun 500\nkey ctrl+c\nrelease ctrl", "四のページ", "一のページ"},
      {"press ctrl\nrun 500\nrelease ctrl\nkey ctrl+c", "四のページ", "四のページ"},
  };
  for (const char* arguments : {"", " --idle-wait"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.events) + arguments);
      const ReplayOutcome r =
          run_replay(game, std::string("until message_waiting\n") + c.events + "\nstate after.json\n",
                     "--user-data " + user.path() + arguments);
      ASSERT_EQ(r.exit_code, 0) << r.error_output;
      const std::string after = r.output("after.json");
      EXPECT_EQ(page_of(after), c.page);
      EXPECT_EQ(json_number(after, "message_waiting"), 1);
      EXPECT_EQ(json_number(after, "skip_mode"), 0);
      EXPECT_EQ(json_text(after, "clipboard"), c.clipboard);
    }
  }
}

// Tab is a switch, not a held key: one press must carry the run through all four pages with no
// further input, and a second press must end it.
TEST(TabSkip, SwitchesTheSkipOnUntilTheChoicesAndOffAgain) {
  GameFolder game;
  game.script("s_00.kvo", pages);
  const ReplayOutcome r = run_replay(game,
                                     "until message_waiting\nkey tab\nrun 1\nstate on.json\nuntil choice_waiting 5000\n"
                                     "state choices.json\n");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  // Read one step after the key, before the skip can reach the choices, where it would be 0 again.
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

// The turn is due after 1500 + 5 * 60 = 1800 ms. The first state at 1700 ms must still show the
// first page, and 200 ms more, 1900 in all, is past the turn. The 5000 ms spent at the choices are
// far longer than a page's pause, so a choice made by the auto mode would show.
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

// Whole screenshots are compared, which works because nothing but the mark changes while the page
// waits. Switching off must restore the very same picture, with no trace of the mark.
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

// Each of the three ways to hide gets a run of its own. The click that follows would turn the page
// if the window were shown; here it may only bring the window back, so the first page must still
// be waiting and the picture must equal the one taken before hiding.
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

// A background under the message window's frame and its lit buttons,
// pages and then choices.
void framed_game(const GameFolder& game) {
  std::vector<ArchiveInput> window = {{0, flat_bmp(800, 600, 255, 255, 255), "mask"},
                                      {6, flat_bmp(800, 600, 40, 40, 120), "frame"}};
  for (int key = 2; key <= 5; ++key)
    window.push_back({key, flat_bmp(800, 600, static_cast<uint8_t>(key * 40), 200, 40), "button"});
  write_archive(game, 10, window);
  write_archive(game, 11, {{1, flat_bmp(800, 600, 200, 120, 60), "back"}});
  game.script("s_00.kvo", std::string("#LOAD_BACK_CG 1 1\r\n#CG_COPY 0\r\n") + pages);
}

// Hidden and brought back, the window leaves the frame, the button column
// and the choice rows as it found them: the pages and the choices after it
// look as they do in a run that never hid it.
TEST(HiddenWindow, GivesBackTheFrameForThePagesAndChoicesAfterIt) {
  GameFolder game;
  framed_game(game);
  const std::string first = "until message_waiting\n";
  const std::string hide_and_back = "key h\nrun 5\nclick 300 100\nrun 5\n";
  const std::string second =
      "click 300 100\nuntil message_waiting\nshot page.png\nstate page.json\nclick 300 100\n"
      "until message_waiting\nclick 300 100\nuntil message_waiting\nclick 300 100\nuntil choice_waiting\n";
  // The pointer over a choice row and the menu button, then away.
  const std::string look = "move 100 470\nrun 5\nmove 760 455\nrun 5\nmove 300 100\nrun 5\nshot choices.png\n";
  const ReplayOutcome reference = run_replay(game, first + second + look);
  ASSERT_EQ(reference.exit_code, 0) << reference.error_output;
  ASSERT_EQ(json_number(reference.output("page.json"), "message_frame_shown"), 1);
  const struct {
    const char* name;
    std::string events;
  } cases[] = {
      {"hidden over the first page", first + hide_and_back + second + look},
      {"hidden over the choices", first + second + hide_and_back + look},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ReplayOutcome r = run_replay(game, c.events);
    ASSERT_EQ(r.exit_code, 0) << r.error_output;
    EXPECT_EQ(json_number(r.output("page.json"), "message_frame_shown"), 1);
    EXPECT_EQ(page_of(r.output("page.json")), "二のページ");
    EXPECT_TRUE(r.output("page.png") == reference.output("page.png"));
    EXPECT_TRUE(r.output("choices.png") == reference.output("choices.png"));
  }
}

// Return acts as Space does: a left click at the pointer when it is let go,
// never as the end of Alt+Return.
TEST(ReturnKey, ClicksOnItsReleaseAsSpaceDoes) {
  GameFolder game;
  game.script("s_00.kvo", pages);
  const struct {
    const char* events;
    const char* page;
    const char* mode;
  } cases[] = {
      {"key space", "二のページ", "message_waiting"},
      {"key return", "二のページ", "message_waiting"},
      {"press return", "一のページ", "message_waiting"},
      {"move 763 478\nkey return", "一のページ", "backlog_open"},  // the back button under the pointer
      {"key alt+return", "一のページ", "message_waiting"},
      {"press alt+return\nrelease return", "一のページ", "message_waiting"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.events);
    const ReplayOutcome r = run_replay(game, std::string("until message_waiting\nmove 300 100\n") + c.events +
                                                 "\nrun 200\nuntil not text_printing\nstate after.json\n");
    ASSERT_EQ(r.exit_code, 0) << r.error_output;
    const std::string after = r.output("after.json");
    EXPECT_EQ(page_of(after), c.page);
    EXPECT_EQ(json_number(after, c.mode), 1);
  }
}

// Every key runs the arrow keys' pointer move as it goes down and as it
// comes up, the player's keys too; Space and Return click instead on
// their release.
TEST(ArrowKeys, EveryKeyMovesThePointerWhileAnArrowIsHeld) {
  GameFolder game;
  game.script("s_00.kvo", pages);
  const struct {
    const char* key;
    int moved;  // how far up the pointer went after the arrow's own 8
  } cases[] = {{"z", 16}, {"a", 16}, {"h", 16}, {"s", 16}, {"tab", 16}, {"space", 8}, {"return", 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const ReplayOutcome r = run_replay(game, std::string("until message_waiting\nmove 300 300\npress up\nkey ") +
                                                 c.key + "\nrun 5\nstate after.json\n");
    ASSERT_EQ(r.exit_code, 0) << r.error_output;
    const std::vector<long long> mouse = json_int_array(r.output("after.json"), "mouse");
    ASSERT_EQ(mouse.size(), 2u);
    EXPECT_EQ(mouse[0], 300);
    EXPECT_EQ(mouse[1], 300 - 8 - c.moved);
  }
}

TEST(Screenshot, SAndPrintWriteThePictureAndSayWhere) {
  GameFolder game;
  game.script("s_00.kvo", pages);
  const ReplayOutcome r = run_replay(game, "until message_waiting\nshot page.png\nkey s\nrun 10\nkey print\nrun 5\n");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  int written = 0;
  // The output folder also holds page.png and other files of the run; only names with "-t" in them
  // and the .png extension are the player's screenshots.
  for (const auto& entry : fs::directory_iterator(r.out_dir)) {
    const std::string name = entry.path().filename().string();
    if (name.find("-t") == std::string::npos || entry.path().extension() != ".png") continue;
    ++written;
    // The saved picture must match the replay's own shot byte for byte, and the message must give
    // the full path of that same file.
    EXPECT_TRUE(r.output(name) == r.output("page.png")) << name;
    EXPECT_NE(r.error_output.find("screenshot saved to " + entry.path().string()), std::string::npos) << name;
  }
  // One file for each key: the second screenshot must not replace the first.
  EXPECT_EQ(written, 2);
}

// S while the message window is hidden takes the scene alone and leaves it
// hidden.
TEST(Screenshot, WhileTheWindowIsHiddenTakesTheSceneAndKeepsItHidden) {
  GameFolder game;
  game.script("s_00.kvo", pages);
  const ReplayOutcome r = run_replay(game,
                                     "until message_waiting\nshot page.png\nkey h\nrun 5\nshot hidden.png\nkey s\n"
                                     "run 5\nstate after.json\n");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  EXPECT_EQ(json_number(r.output("after.json"), "window_hidden"), 1);
  std::string shot;
  for (const auto& entry : fs::directory_iterator(r.out_dir))
    if (entry.path().filename().string().find("-t") != std::string::npos) shot = entry.path().filename().string();
  ASSERT_FALSE(shot.empty()) << r.error_output;
  EXPECT_TRUE(r.output(shot) == r.output("hidden.png"));
  EXPECT_TRUE(r.output(shot) != r.output("page.png"));
}

// "SKIP" is on the window while pages are skipped, and goes with the skip;
// shots leave it out unless asked for.
TEST(Notices, SkipShowsWhileSkipping) {
  GameFolder game;
  game.script("s_00.kvo", pages);
  // Ctrl skips once it has been held alone for a moment.
  for (const char* skip : {"key tab", "press ctrl\nuntil ctrl_skip 1000", "click 770 570"}) {
    SCOPED_TRACE(skip);
    const ReplayOutcome r = run_replay(game,
                                       std::string("until message_waiting\nrun 5\nshot page.png notices\n") + skip +
                                           "\nrun 1\nshot skip.png notices\nshot clean.png\n"
                                           "until choice_waiting 5000\nrun 5\nshot choices.png notices\n"
                                           "shot clean_choices.png\n",
                                       "--skip-unread");
    ASSERT_EQ(r.exit_code, 0) << r.error_output;
    EXPECT_TRUE(r.output("skip.png") != r.output("clean.png"));
    EXPECT_TRUE(r.output("choices.png") == r.output("clean_choices.png"));
  }
}

// A screenshot's notice names its file for two seconds of the engine's
// clock, also when the loop sleeps while nothing changes; screenshots and
// shots leave it out.
TEST(Notices, AScreenshotIsNamedForTwoSeconds) {
  GameFolder game;
  game.script("s_00.kvo", pages);
  for (const char* arguments : {"", "--idle-wait"}) {
    SCOPED_TRACE(arguments);
    const ReplayOutcome r = run_replay(game,
                                       "until message_waiting\nrun 5\nshot page.png\nkey s\nrun 1990\n"
                                       "shot named.png notices\nshot clean.png\nrun 20\nshot after.png notices\n",
                                       arguments);
    ASSERT_EQ(r.exit_code, 0) << r.error_output;
    EXPECT_TRUE(r.output("named.png") != r.output("page.png"));
    EXPECT_TRUE(r.output("clean.png") == r.output("page.png"));
    EXPECT_TRUE(r.output("after.png") == r.output("page.png"));
  }
}

// The steps build on each other in one run: A turns the page, Start opens the menu, B closes it
// with the page still waiting, and LB opens the backlog at the end. The pointer stays where the
// move put it until the direction buttons shift it.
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
  // From (300, 100), one press to the right and one down each add 8 pixels.
  EXPECT_EQ(mouse[0], 308);
  EXPECT_EQ(mouse[1], 108);
  EXPECT_EQ(json_number(r.output("backlog.json"), "backlog_open"), 1);
}

// The stick's speed grows from the dead zone's edge to the top speed, and
// the fractions of a pixel add up over the steps.
TEST(Controller, TheStickMovesThePointerAsFarAsItIsPushed) {
  // Halfway between the dead zone's edge and a full push, not half of 32767: the speed starts at 0
  // at that edge, so this is the point of half the top speed.
  const int half = stick_dead_zone + (32767 - stick_dead_zone) / 2;
  // Every moving case lasts one second in all, so the expected distance equals the speed in pixels
  // per second. The two half pushes differ only in step length, 100 steps of 10 ms against 1000 of
  // 1 ms, and must go equally far. The full push to the left is expected as a plain -600, so a new
  // top speed needs that row changed too.
  const struct {
    int axis, steps, step_ms, pixels;
  } cases[] = {
      {0, 100, 10, 0},         {stick_dead_zone - 1, 100, 10, 0},    {32767, 1, 1000, stick_top_speed},
      {-32768, 100, 10, -600}, {half, 100, 10, stick_top_speed / 2}, {half, 1000, 1, stick_top_speed / 2},
  };
  for (const auto& c : cases) {
    // Starts at 0 for each case and is handed on from step to step; it holds the part of a pixel
    // not yet moved.
    double carry = 0;
    int moved = 0;
    for (int i = 0; i < c.steps; ++i) moved += stick_motion(c.axis, c.step_ms, &carry);
    // A pixel of tolerance, as a fraction may still be waiting in the carry after the last step.
    EXPECT_NEAR(moved, c.pixels, 1) << c.axis << " in " << c.steps << " steps of " << c.step_ms << " ms";
  }
}

// The replay's state gives the player's modes at its top level, as well as
// under "modes".
TEST(ReplayState, GivesThePlayersModesAtTheTopLevel) {
  GameFolder game;
  game.script("s_00.kvo", pages);
  // Ctrl skips once held alone for a moment; a key (H) while it is held
  // would make it a chord, so the window is hidden after it is let go.
  const ReplayOutcome r = run_replay(game,
                                     "until message_waiting\nstate off.json\nkey a\npress ctrl\n"
                                     "until ctrl_skip 1000\nstate on.json\nrelease ctrl\nkey h\nrun 5\n"
                                     "state hidden.json\n");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  const struct {
    const char* file;
    int auto_mode, ctrl_skip, window_hidden;
  } cases[] = {{"off.json", 0, 0, 0}, {"on.json", 1, 1, 0}, {"hidden.json", 1, 0, 1}};
  for (const auto& c : cases) {
    const std::string state = r.output(c.file);
    const size_t after_modes = state.find("\"game_flags\"");
    ASSERT_NE(after_modes, std::string::npos);
    const std::pair<const char*, int> keys[] = {
        {"auto_mode", c.auto_mode}, {"ctrl_skip", c.ctrl_skip}, {"window_hidden", c.window_hidden}};
    for (const auto& [key, expected] : keys) {
      EXPECT_EQ(json_number(state, key), expected) << c.file << " modes." << key;
      EXPECT_EQ(json_number(state, key, after_modes), expected) << c.file << " " << key;
    }
  }
}

// A termination signal (a log-out, `kill`) ends the game as a confirmed quit
// does, without the question: the settings and the pages read are written,
// the music piece goes. A second signal ends the process at once.
TEST(EndSignal, QuitsWithoutAskingAndKeepsThePlayersFiles) {
  for (const char* name : {"term", "int", "hup"}) {
    SCOPED_TRACE(name);
    GameFolder game, user;
    write_audio_archives(game);
    game.script("s_00.kvo", std::string("#BGM_PLAY 3\r\n") + pages);
    const ReplayOutcome r =
        run_replay(game,
                   std::string("until message_waiting\nclick 300 100\nuntil message_waiting\nsignal ") + name +
                       "\nuntil exit 1000\n",
                   "--user-data " + user.path());
    ASSERT_EQ(r.exit_code, 0) << r.error_output;
    EXPECT_TRUE(r.events("message_box").empty());
    ASSERT_EQ(r.events("signal").size(), 1u);
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
    EXPECT_EQ(json_text(r.events("signal")[0], "name"), upper);
    ASSERT_EQ(r.events("exit").size(), 1u);
    EXPECT_EQ(json_number(r.events("exit")[0], "code"), 0);
    EXPECT_TRUE(game.exists("SYS.kvo"));
    EXPECT_FALSE(game.exists("play.mp3"));
    const std::string read = user.read("read_pages.txt");
    EXPECT_EQ(std::count(read.begin(), read.end(), '\n'), 2) << read;
  }

  GameFolder game, user;
  game.script("s_00.kvo", pages);
  const ReplayOutcome twice = run_replay(game, "until message_waiting\nsignal term\nsignal term\nuntil exit 1000\n",
                                         "--user-data " + user.path());
  // Ended by the signal itself, as the shell that ran it reports (or not at all).
  EXPECT_TRUE(twice.exit_code == 128 + SIGTERM || twice.exit_code == -1) << twice.exit_code;
  EXPECT_TRUE(twice.events("exit").empty());
  EXPECT_FALSE(game.exists("SYS.kvo"));
  EXPECT_FALSE(user.exists("read_pages.txt"));
}

// A line a page, its lines joined by a space, and a line a set of choices;
// a load shows its page or its choices again, and they are logged again.
TEST(TextLog, HoldsEachPageAsShownAndTheChoicesALineEach) {
  GameFolder game, logs;
  save_fixture_game(game,
                    "一の$Rページ#A\r\n二のページ#A\r\n{#SELECT 2\r\n右へ\r\n左へ\r\n/\r\n/\r\n}\r\n"
                    "#WAIT 100000\r\n");
  const std::string log = logs.path() + "/text.txt";
  const std::string page = "move 300 100\nrun 20\n";
  const ReplayOutcome r =
      run_replay(game,
                 "until message_waiting\n" + save_into(1) + page +
                     "click 300 100\nuntil message_waiting\nclick 300 100\nuntil choice_waiting\n" + save_into(2) +
                     load_from(1) + page + "state page.json\n" + load_from(2) + "run 20\nstate choices.json\n",
                 "--text-log " + log);
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  EXPECT_EQ(json_number(r.output("page.json"), "message_waiting"), 1);
  EXPECT_EQ(json_number(r.output("choices.json"), "choice_waiting"), 1);
  EXPECT_EQ(logs.read("text.txt"), "一の ページ\n二のページ\n右へ / 左へ\n一の ページ\n右へ / 左へ\n");
}

}  // namespace
