// Rollback in whole runs: PageUp and Backspace back a page with its layers,
// music and flags, back over choices to choose again, PageDown on; what
// refuses it; the ring's bound; and the quick slot's save and load.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/live_replay.h"
#include "support/pictures.h"
#include "support/save_fixture.h"

namespace {

// Three pages, each with its own scene, piece and flag 7.
const char three_scenes[] =
    "#BGM_PLAY 3\r\n#LOAD_BACK_CG 1 1\r\n#CG_COPY 0\r\n#FLAG_COPY 7 1\r\nPage one.#A\r\n"
    "#BGM_PLAY 7\r\n#LOAD_BACK_CG 2 1\r\n#CG_COPY 0\r\n#FLAG_COPY 7 2\r\nPage two.#A\r\n"
    "#LOAD_EVENT_CG 30 1 1\r\n#CG_COPY 0\r\nPage three.#A\r\n#WAIT 100000\r\n";
// Two page turns, to be used while a page is waiting. Each click is followed by an `until`, so the
// next event meets a whole page, and the string ends on a waiting page as it began.
const char one_to_three[] = "click 400 300\nuntil message_waiting\nclick 400 300\nuntil message_waiting\n";
const std::string to_page_three = std::string("until message_waiting\n") + one_to_three;

// The colour of the window at (400, 100), above the message window, as 0xRRGGBB.
uint32_t shown_colour(const ReplayOutcome& r, const std::string& shot) {
  const RgbImage image = magick_read(r.out_dir + "/" + shot);
  // A picture of another width gives a value with its top byte set. No 24-bit colour equals it, so
  // the check fails and the index below is not used on the wrong layout.
  if (image.width != 800) return 0xFFFFFFFFu;
  // Rows of 800 pixels with three bytes each: pixel 100 * 800 + 400 = 80400 starts at byte 241200.
  const size_t at = (100u * 800u + 400u) * 3u;
  return static_cast<uint32_t>(image.rgb[at] << 16 | image.rgb[at + 1] << 8 | image.rgb[at + 2]);
}

// One run goes through all the steps, so each starts from the page where the one before it
// stopped; moving or adding a row changes what the later ones should expect.
TEST(Rollback, BacksAPageWithItsSceneMusicAndFlagsAndPageDownGoesOn) {
  GameFolder game;
  save_fixture_game(game, three_scenes);
  // Page three sets neither music nor flag 7, so its row still has page two's piece 7 and flag
  // value 2, and the event key tells the two pages' layers apart. Going back has to take that key
  // from 1 to 0 again. The depth counts the page shown as well: 3 on page three, 1 on page one,
  // where another step back does nothing.
  const struct {
    const char* events;
    const char* page;
    int back_key, event_key, bgm, flag7, depth;
    uint32_t colour;
  } steps[] = {
      {"", "Page three.", 2, 1, 7, 2, 3, 0xFAFAC8},
      {"key backspace", "Page two.", 2, 0, 7, 2, 2, 0x3C78C8},
      {"key pageup", "Page one.", 1, 0, 3, 1, 1, 0xC8783C},
      {"key backspace", "Page one.", 1, 0, 3, 1, 1, 0xC8783C},  // nothing before the first page
      {"key pagedown\nuntil message_waiting", "Page two.", 2, 0, 7, 2, 2, 0x3C78C8},
      {"pad y", "Page one.", 1, 0, 3, 1, 1, 0xC8783C},  // the controller's Y backs a page too
  };
  std::string events = to_page_three;
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    const std::string n = std::to_string(i);
    events += std::string(steps[i].events) + "\nmove 5 5\nrun 20\nstate " + n + ".json\nshot " + n + ".png\n";
  }
  const ReplayOutcome r = run_replay(game, events);
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    const auto& s = steps[i];
    SCOPED_TRACE(std::to_string(i) + ": " + s.events);
    const std::string state = r.output(std::to_string(i) + ".json");
    EXPECT_EQ(json_number(state, "message_waiting"), 1);
    EXPECT_EQ(json_text(state, "page_text"), s.page);
    EXPECT_EQ(json_number(state, "back_key"), s.back_key);
    EXPECT_EQ(json_number(state, "event_key"), s.event_key);
    EXPECT_EQ(json_number(state, "current_bgm"), s.bgm);
    EXPECT_EQ(json_number(state, "requested_bgm"), s.bgm);
    EXPECT_EQ(json_int_array(state, "game_flags").at(7), s.flag7);
    EXPECT_EQ(json_number(state, "rollback_depth"), s.depth);
    EXPECT_EQ(shown_colour(r, std::to_string(i) + ".png"), s.colour);
  }
  // The backlog lost the pages gone back over: the page shown is its newest.
  const std::string last = r.output("5.json");
  // The closing bracket after the text makes it the last entry of its list. The run had gone on to
  // page two again before this last step back, so page two's text would still be there if the
  // rollback left the backlog alone.
  EXPECT_NE(last.find("\"Page one.\"]"), std::string::npos) << last;
  EXPECT_EQ(last.find("Page two."), std::string::npos) << last;
}

// Left sets flag 20 to 1 and flag 7 to 1, Right only sets flag 20 to 2. Reading 42 in flag 7 after
// Right was chosen therefore proves that Left's writes were undone, not just written over.
TEST(Rollback, BackOverChoicesChoosesAgainWithTheFlagsOfBefore) {
  GameFolder game;
  save_fixture_game(game,
                    "#FLAG_COPY 7 42\r\nFirst page.#A\r\n{#SELECT 2\r\nLeft\r\nRight\r\n"
                    "/#FLAG_COPY 20 1\r\n#FLAG_COPY 7 1\r\nLeft page.#A\r\n/#FLAG_COPY 20 2\r\nRight page.#A\r\n}\r\n"
                    "Last page.#A\r\n#WAIT 100000\r\n");
  // The click at height 470 takes the upper choice and the one at 505 the lower. Backspace is
  // pressed on the left page, so it steps back to the open choice and not as far as the first
  // page.
  const ReplayOutcome r = run_replay(game,
                                     "until message_waiting\nclick 400 300\nuntil choice_waiting\nclick 100 470\n"
                                     "until message_waiting\nstate left.json\nkey backspace\nmove 5 5\nrun 20\n"
                                     "state back.json\nclick 100 505\nuntil message_waiting\nstate right.json\n"
                                     "click 400 300\nuntil message_waiting\nstate last.json\n");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  const std::string left = r.output("left.json"), back = r.output("back.json"), right = r.output("right.json");
  EXPECT_EQ(json_text(left, "page_text"), "Left page.");
  EXPECT_EQ(json_int_array(left, "game_flags").at(20), 1);
  EXPECT_EQ(json_number(back, "choice_waiting"), 1);
  EXPECT_EQ(json_number(back, "choice_count"), 2);
  EXPECT_EQ(json_int_array(back, "game_flags").at(20), 0);
  EXPECT_EQ(json_int_array(back, "game_flags").at(7), 42);
  EXPECT_EQ(json_text(right, "page_text"), "Right page.");
  EXPECT_EQ(json_int_array(right, "game_flags").at(20), 2);
  EXPECT_EQ(json_int_array(right, "game_flags").at(7), 42);
  EXPECT_EQ(json_text(r.output("last.json"), "page_text"), "Last page.");
}

// In the backlog, PageUp or Backspace returns the game to the page shown.
TEST(Rollback, FromTheBacklogReturnsToThePageItShows) {
  GameFolder game;
  save_fixture_game(game, three_scenes);
  // The wheel moves only the backlog's view; the game still stands on page three. A single
  // Backspace then goes back two pages at once, where outside the backlog it takes one press for
  // each page.
  const ReplayOutcome r = run_replay(game, to_page_three +
                                               "wheel up 300 100\nwheel up 300 100\nstate shown.json\n"
                                               "key backspace\nmove 5 5\nrun 20\nstate back.json\nshot back.png\n");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  EXPECT_EQ(json_number(r.output("shown.json"), "backlog_page"), 27);
  const std::string back = r.output("back.json");
  EXPECT_EQ(json_number(back, "message_waiting"), 1);
  EXPECT_EQ(json_number(back, "backlog_open"), 0);
  EXPECT_EQ(json_text(back, "page_text"), "Page one.");
  EXPECT_EQ(json_number(back, "current_bgm"), 3);
  EXPECT_EQ(json_int_array(back, "game_flags").at(7), 1);
  EXPECT_EQ(json_number(back, "rollback_depth"), 1);
  EXPECT_EQ(shown_colour(r, "back.png"), 0xC8783Cu);
}

// Where rollback is refused the game stays as it was: the same mode, page
// and ring, and nothing played again.
TEST(Rollback, IsRefusedOnTheTitleUnderTheMenuAndWhileAPageIsRevealed) {
  // `mode` names the state field that `reach` waits for. The depths follow from where the game
  // stands: the title leaves the ring empty though two pages were passed, the menu keeps both
  // pages, and a page still being revealed is not counted yet, so only page one is.
  const struct {
    const char* name;
    const char* script;
    const char* reach;
    const char* mode;
    int depth;
  } cases[] = {
      {"title", "Page one.#A\r\nPage two.#A\r\n#TITLE_CHECK\r\n",
       "until message_waiting\nclick 400 300\nuntil message_waiting\nclick 400 300\nuntil title_screen_open\n",
       "title_screen_open", 0},
      {"menu", "Page one.#A\r\nPage two.#A\r\n#WAIT 100000\r\n",
       "until message_waiting\nclick 400 300\nuntil message_waiting\nrclick 400 300\nuntil menu_level\n", "menu_level",
       2},
      {"reveal", "Page one.#A\r\n#WAIT 1\r\nA page long enough to be revealed for a while.#A\r\n",
       "until message_waiting\nclick 400 300\nuntil text_printing\n", "text_printing", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameFolder game;
    save_fixture_game(game, c.script);
    const ReplayOutcome r =
        run_replay(game, std::string(c.reach) + "state before.json\nkey backspace\nkey pageup\nstate after.json\n");
    ASSERT_EQ(r.exit_code, 0) << r.error_output;
    const std::string before = r.output("before.json"), after = r.output("after.json");
    EXPECT_EQ(json_number(after, c.mode), json_number(before, c.mode));
    // Equal values alone would also hold if the mode had been off both times.
    EXPECT_NE(json_number(after, c.mode), 0);
    EXPECT_EQ(json_number(after, "rollback_depth"), c.depth);
    EXPECT_EQ(json_text(after, "page_text"), json_text(before, "page_text"));
    EXPECT_EQ(json_number(after, "script_cursor"), json_number(before, "script_cursor"));
  }
}

// With 130 pages and room for 100, the ring ends up with pages 31 to 130. From page 130, 99 steps
// back reach page 31 with a depth of 1, and the hundredth finds nothing older and leaves the page
// as it is.
TEST(Rollback, TheRingHoldsTheLastHundredPagesAndNoMore) {
  GameFolder game;
  std::string script, events;
  for (int i = 1; i <= 130; ++i) {
    script += "P" + std::to_string(i) + ".#A\r\n";
    events += "until message_waiting\n" + std::string(i < 130 ? "click 400 300\n" : "");
  }
  game.script("s_00.kvo", script + "#WAIT 100000\r\n");
  events += "state last.json\n";
  for (int i = 0; i < 99; ++i) events += "key backspace\n";
  events += "state oldest.json\nkey backspace\nstate beyond.json\n";
  const ReplayOutcome r = run_replay(game, events);
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  EXPECT_EQ(json_number(r.output("last.json"), "rollback_depth"), 100);
  EXPECT_EQ(json_text(r.output("oldest.json"), "page_text"), "P31.");
  EXPECT_EQ(json_number(r.output("oldest.json"), "rollback_depth"), 1);
  EXPECT_EQ(json_text(r.output("beyond.json"), "page_text"), "P31.");
}

// A moment in a script that was removed since the game jumped from it is
// out of reach; one in the script the game plays is not.
TEST(Rollback, IsRefusedAcrossAFileJumpFromAScriptNoLongerThere) {
  // Page one belongs to s_00.kvo, pages two and three to next.kvo. Stepping back over the jump
  // needs the first file again; stepping from three to two does not.
  GameFolder game;
  game.script("s_00.kvo", "One.#A\r\n#FILE_JUMP next;\r\n");
  game.script("next.kvo", "Two.#A\r\nThree.#A\r\n#WAIT 100000\r\n");
  ReplayOutcome out;
  out.out_dir = game.path() + "/out";
  LiveReplay replay(game, out.out_dir, {});
  replay.send("until message_waiting\n");
  // Reading the shown page's line after each batch keeps the test in step with the run, so the
  // file is removed only when page two is up again.
  ASSERT_EQ(replay.next_line(), "One.");
  replay.send("click 400 300\nuntil message_waiting\n");
  ASSERT_EQ(replay.next_line(), "Two.");
  replay.send("click 400 300\nuntil message_waiting\n");
  ASSERT_EQ(replay.next_line(), "Three.");
  replay.send("key backspace\n");
  ASSERT_EQ(replay.next_line(), "Two.") << "back within the script the game plays";
  // The run waits for its next event, on page two.
  ASSERT_EQ(std::remove((game.path() + "/s_00.kvo").c_str()), 0);
  replay.send("key backspace\nstate a.json\n");
  ASSERT_EQ(replay.finish(), 0);
  const std::string state = out.output("a.json");
  EXPECT_EQ(json_text(state, "page_text"), "Two.");
  EXPECT_EQ(json_text(state, "script_file_name"), "next.kvo");
  // Pages one and two: the moment that could not be reached stays in the ring and is not thrown
  // away.
  EXPECT_EQ(json_number(state, "rollback_depth"), 2);
}

// ------------------------------------------------------------ the quick slot

// The files a run wrote, but for the music piece.
std::vector<std::string> written(const ReplayOutcome& r) {
  // The names come from the log in its order, and a file written twice appears twice, so comparing
  // with a list of one name also rules out a second write.
  std::vector<std::string> names;
  for (const std::string& line : r.events("file_write"))
    if (json_text(line, "name") != "play.mp3") names.push_back(json_text(line, "name"));
  return names;
}

TEST(QuickSave, QSavesTheMomentAndLLoadsItBackAfterTheLoadsQuestion) {
  GameFolder game;
  save_fixture_game(game, three_scenes);
  // The moment is saved on page one and loaded from page three, so the two pages' differences show
  // whether the load worked. `answer yes` comes before `key l` to be ready for the question. The
  // word `notices` after a picture's name has the notice drawn in it; `plain.png` is taken at the
  // same moment without it.
  const ReplayOutcome saved =
      run_replay(game,
                 "until message_waiting\nmove 5 5\nrun 20\nstate one.json\nkey q\n"
                 "shot plain.png\nshot notice.png notices\nrun 3000\nshot later.png notices\n" +
                     std::string(one_to_three) + "answer yes\nkey l\nmove 5 5\nrun 20\nstate loaded.json\n");
  ASSERT_EQ(saved.exit_code, 0) << saved.error_output;
  EXPECT_EQ(written(saved), std::vector<std::string>{"QSAVE.kvo"});
  ASSERT_TRUE(game.exists("QSAVE.kvo"));
  // The notice is on the window alone, and goes.
  const RgbImage plain = magick_read(saved.out_dir + "/plain.png"), notice = magick_read(saved.out_dir + "/notice.png"),
                 later = magick_read(saved.out_dir + "/later.png");
  EXPECT_NE(plain.rgb, notice.rgb);
  EXPECT_EQ(plain.rgb, later.rgb);
  const std::vector<std::string> boxes = saved.events("message_box");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(json_text(boxes[0], "text"), "クイックセーブをロードしてよろしいですか？");
  EXPECT_EQ(json_text(boxes[0], "caption"), "LOAD");
  EXPECT_EQ(json_text(boxes[0], "buttons"), "yes_no");
  EXPECT_EQ(json_text(boxes[0], "icon"), "question");
  const std::string one = saved.output("one.json"), loaded = saved.output("loaded.json");
  for (const char* key : {"script_cursor", "back_key", "event_key", "current_bgm", "message_waiting"})
    EXPECT_EQ(json_number(loaded, key), json_number(one, key)) << key;
  EXPECT_EQ(json_text(loaded, "page_text"), "Page one.");
  EXPECT_EQ(json_int_array(loaded, "game_flags"), json_int_array(one, "game_flags"));
  EXPECT_EQ(json_number(loaded, "rollback_depth"), 1) << "rollback begins again at the loaded moment";

  // A fresh run loads it as well; No and an empty slot change nothing.
  const struct {
    const char* name;
    const char* events;
    const char* page;
    size_t boxes;
  } cases[] = {
      {"fresh run", "answer yes\nkey l\n", "Page one.", 1},
      {"no", "answer no\nkey l\n", "Page three.", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The quick slot written by the first run is still in the game folder, so no `key q` is
    // needed. The question comes up in both cases; the answer decides between page one and page
    // three.
    const ReplayOutcome r = run_replay(game, to_page_three + c.events + "move 5 5\nrun 20\nstate s.json\n");
    ASSERT_EQ(r.exit_code, 0) << r.error_output;
    EXPECT_EQ(json_text(r.output("s.json"), "page_text"), c.page);
    EXPECT_EQ(r.events("message_box").size(), c.boxes);
  }
}

// Without a quick slot the key brings no box, only a notice, which shows as a difference between
// two pictures of the same moment. The menu is then opened over the page, and `key q` under it
// must neither write a file nor close it.
TEST(QuickSave, LWithNoQuickSaveOnlySaysSoADamagedOneIsRefusedAndQDoesNothingUnderTheMenu) {
  GameFolder game;
  save_fixture_game(game, three_scenes);
  const ReplayOutcome r = run_replay(game,
                                     "until message_waiting\nmove 5 5\nrun 20\nstate before.json\nkey l\n"
                                     "shot plain.png\nshot notice.png notices\nrclick 400 300\nuntil menu_level\n"
                                     "key q\nrun 20\nstate menu.json\n");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  EXPECT_TRUE(r.events("message_box").empty());
  EXPECT_TRUE(written(r).empty());
  EXPECT_FALSE(game.exists("QSAVE.kvo"));
  EXPECT_NE(magick_read(r.out_dir + "/plain.png").rgb, magick_read(r.out_dir + "/notice.png").rgb);
  EXPECT_EQ(json_number(r.output("menu.json"), "menu_level"), 1);

  // A damaged quick slot is refused in a box, as a damaged slot is.
  game.file("QSAVE.kvo", "not a save");
  // The box comes in place of the load question and has only ok, so no `answer` is given; the game
  // stays on the page it was showing.
  const ReplayOutcome damaged = run_replay(game, "until message_waiting\nkey l\nrun 20\nstate s.json\n");
  ASSERT_EQ(damaged.exit_code, 0) << damaged.error_output;
  const std::vector<std::string> boxes = damaged.events("message_box");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(json_text(boxes[0], "text"), "クイックセーブは破損しているためロードできません。");
  EXPECT_EQ(json_text(boxes[0], "buttons"), "ok");
  EXPECT_EQ(json_text(damaged.output("s.json"), "page_text"), "Page one.");
}

// The quick slot loaded from the title, where a game started elsewhere
// saved it.
TEST(QuickSave, LLoadsTheQuickSlotFromTheTitle) {
  GameFolder game;
  save_fixture_game(game, "#FILE_JUMP scene;\r\n");
  game.script("scene.kvo", three_scenes);
  // The save is made in scene.kvo, which this first run reaches by the jump. s_00.kvo is then
  // replaced, so the second run goes straight to the title and has not played scene.kvo before it
  // loads the slot.
  ASSERT_EQ(run_replay(game, "until message_waiting\nkey q\nrun 20\n").exit_code, 0);
  game.script("s_00.kvo", "#TITLE_CHECK\r\n");
  const ReplayOutcome r =
      run_replay(game, "until title_screen_open\nanswer yes\nkey l\nmove 5 5\nrun 20\nstate s.json\n");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  const std::string state = r.output("s.json");
  EXPECT_EQ(json_number(state, "title_screen_open"), 0);
  EXPECT_EQ(json_number(state, "message_waiting"), 1);
  EXPECT_EQ(json_text(state, "page_text"), "Page one.");
  EXPECT_EQ(json_text(state, "script_file_name"), "scene.kvo");
}

}  // namespace
