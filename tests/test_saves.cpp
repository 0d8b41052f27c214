// Saving and loading through the real screens: the menu, a slot, Yes; the
// game saved while a page or choices wait, loaded in a fresh run and
// played on; the slot labels, the back button, No, and empty slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/audio_fixture.h"
#include "support/fixture.h"
#include "support/save_fixture.h"

namespace {

// The shared ways into the game, one replay command per line. Each ends in a wait, so whatever a
// test appends starts from a known page or choice.
const char first_page[] = "until message_waiting\n";
// The run between the click and the second until gives the click time to take effect, so that the
// until is meant for the next page and not the one just left.
const char event_page[] = "until message_waiting\nclick 400 300\nrun 20\nuntil message_waiting\n";
// The pointer away from every button and row, and a frame drawn.
const char still[] = "move 5 5\nrun 20\n";
// One click further than event_page: the second page is left and the script stops at its choices.
const char choices[] =
    "until message_waiting\nclick 400 300\nrun 20\nuntil message_waiting\nclick 400 300\n"
    "until choice_waiting\n";

// Walks the log from from_line on and keeps the order, so a test can name the exact sequence of
// music commands that followed some event. A from_line at or past the end gives an empty list.
std::vector<std::string> media_commands(const ReplayOutcome& r, size_t from_line) {
  std::vector<std::string> out;
  for (size_t i = from_line; i < r.log.size(); ++i)
    if (r.log[i].find("\"event\": \"media\"") != std::string::npos) out.push_back(json_text(r.log[i], "command"));
  return out;
}

// The index of the first log line holding `text`, after `from`.
size_t line_of(const ReplayOutcome& r, const std::string& text, size_t from = 0) {
  // The search includes the line at `from` itself.
  for (size_t i = from; i < r.log.size(); ++i)
    if (r.log[i].find(text) != std::string::npos) return i;
  // Not found gives the length of the log. media_commands then returns nothing, and the caller's
  // size check fails before an element is read.
  return r.log.size();
}

// Cuts the listed keys with their values out of a state text, so that two states can be compared
// as plain strings. A key that is absent is skipped.
std::string without(const std::string& json, const std::vector<std::string>& keys) {
  std::string out = json;
  for (const std::string& key : keys) {
    // The quotes and the colon belong to the search, so "t" does not match inside "text_channels".
    // Only the first occurrence of a key is cut.
    const size_t at = out.find("\"" + key + "\": ");
    if (at == std::string::npos) continue;
    // A value is taken to end with its line. The line break itself stays, so a cut key leaves the
    // rest of its line behind in both texts alike. Without a line break, end is npos and erase
    // cuts to the end of the text.
    const size_t end = out.find('\n', at);
    out.erase(at, end - at);
  }
  return out;
}

// What a run that saved and a run that loaded must agree on once the
// game goes on: everything but the clock, the mouse, the labels and what
// only the loading run went through.
const std::vector<std::string> run_only_keys = {"t",
                                                "mouse",
                                                "slot_labels",
                                                "save_time_stamp",
                                                "restored_page_text",
                                                "newest_save_slot",
                                                "resume_state",
                                                "menu_opened_by_button",
                                                "backlog",
                                                "backlog_page",
                                                "backlog_origin",
                                                "text_channels",
                                                "game_flags",
                                                "read_pages",
                                                "page_was_read",
                                                "rollback_depth"};

// One kind of wait to save on, with the way into it and the way out. Both the saving and the
// loading run play go_on, which makes their final states comparable.
struct SaveCase {
  // Becomes the last part of the test's name, so gtest needs it to be unique and made of letters,
  // digits or underscores.
  const char* name;
  const char* reach;  // events that reach the wait to save on
  // One digit only, as the test builds the file name by putting "SAVE0" in front of the number.
  int slot;
  const char* resumes;  // the waiting mode after the load
  const char* go_on;    // events from that wait to the next one
};

class SaveAndLoad : public ::testing::TestWithParam<SaveCase> {};

// Two runs share one game folder. The first saves at the wait and plays on; the second starts
// afresh, loads that file and plays the same events. They are compared twice: the load against the
// state before the save, and the end of go_on against the end of go_on.
TEST_P(SaveAndLoad, AFreshRunLoadsTheSaveAndPlaysOnAsTheRunThatSaved) {
  const SaveCase& c = GetParam();
  GameFolder game;
  save_fixture_game(game);
  // 1 for the saving run and 2 for the loading run below, so flag 211 shows whose settings are in
  // force after the load.
  game.system_data("10=1");
  // `still` comes before each shot, because a button or row lit under the pointer would make
  // pictures of the same page differ.
  const ReplayOutcome saved = run_replay(game, std::string(c.reach) + still + "shot before.png\nstate before.json\n" +
                                                   save_into(c.slot) + still + "shot saved.png\nstate saved.json\n" +
                                                   c.go_on + still + "shot on.png\nstate on.json\n");
  ASSERT_EQ(saved.exit_code, 0) << saved.error_output;
  // Checked before the second run, which would otherwise fail later and less clearly for want of a
  // file.
  ASSERT_TRUE(game.exists("SAVE0" + std::to_string(c.slot) + ".kvo"));
  // Saving must lead back to the page as it looked before the menu was opened. The pictures are
  // compared inside EXPECT_TRUE, since EXPECT_EQ would print the bytes of both files on a failure.
  EXPECT_TRUE(saved.output("before.png") == saved.output("saved.png"));

  // The loading run differs in a setting (flag 211) and stands elsewhere.
  game.system_data("10=2");
  // Starting from event_page, the Page case loads back to an earlier wait and the Choices case
  // forward to one this run has not reached.
  const ReplayOutcome loaded =
      run_replay(game, std::string(event_page) + load_from(c.slot) + still + "shot loaded.png\nstate loaded.json\n" +
                           c.go_on + still + "shot on.png\nstate on.json\n");
  ASSERT_EQ(loaded.exit_code, 0) << loaded.error_output;
  const std::string before = saved.output("before.json"), after = loaded.output("loaded.json");
  // The load must end in the same kind of wait that was saved, with the load screen and the menu
  // both gone, not merely restore the data.
  EXPECT_EQ(json_number(after, c.resumes), 1);
  EXPECT_EQ(json_number(after, "load_screen_open"), 0);
  EXPECT_EQ(json_number(after, "menu_level"), 0);
  EXPECT_EQ(json_number(after, "script_cursor"), json_number(before, "script_cursor"));
  EXPECT_EQ(json_text(after, "script_file_name"), "s_00.kvo");
  EXPECT_EQ(json_text(after, "choice_texts"), json_text(before, "choice_texts"));
  EXPECT_TRUE(loaded.output("loaded.png") == saved.output("before.png")) << loaded.out_dir << " " << saved.out_dir;

  // Flags 0-200 come from the file, the settings stay the loading run's.
  std::vector<long long> saved_flags = json_int_array(before, "game_flags"),
                         loaded_flags = json_int_array(after, "game_flags");
  // Stops the test before begin() + 201 and index 211 reach into an array that is too short.
  ASSERT_EQ(loaded_flags.size(), 255u);
  // The end iterator is exclusive, so + 201 compares flags 0 to 200 and leaves flag 201 out.
  EXPECT_EQ(std::vector<long long>(loaded_flags.begin(), loaded_flags.begin() + 201),
            std::vector<long long>(saved_flags.begin(), saved_flags.begin() + 201));
  EXPECT_EQ(loaded_flags[211], 2);

  // The music starts again from the saved piece.
  const std::vector<std::string> after_yes = media_commands(loaded, line_of(loaded, "ロードしてよろしいですか"));
  ASSERT_GE(after_yes.size(), 3u);
  EXPECT_EQ(after_yes[0], "close mp3");
  EXPECT_EQ(after_yes[1], "open play.mp3 type mpegvideo alias mp3");
  // Read after the run has ended, so the file must still hold the saved piece once go_on has been
  // played.
  EXPECT_EQ(game.read("play.mp3"), fixture_piece(3));

  // Played on, both runs show and hold the same.
  EXPECT_TRUE(loaded.output("on.png") == saved.output("on.png"));
  // Anything the load failed to restore and the script does not set again shows up here. A new
  // state key that may rightly differ between the runs belongs in run_only_keys.
  EXPECT_EQ(without(loaded.output("on.json"), run_only_keys), without(saved.output("on.json"), run_only_keys));
}

// Each go_on ends where play naturally stops next: the first page leads to the second, the second
// to the choices, and a click on a choice to a page again.
INSTANTIATE_TEST_SUITE_P(Waits, SaveAndLoad,
                         ::testing::Values(SaveCase{"Page", first_page, 5, "message_waiting",
                                                    "click 400 300\nrun 20\nuntil message_waiting\n"},
                                           SaveCase{"EventPicture", event_page, 3, "message_waiting",
                                                    "click 400 300\nrun 20\nuntil choice_waiting\n"},
                                           SaveCase{"Choices", choices, 9, "choice_waiting",
                                                    "click 100 470\nrun 20\nuntil message_waiting\n"}),
                         [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

// Played on past the save and loaded back, the loaded page (or the page
// before the loaded choices) is the backlog's newest: leaving the backlog
// and Ctrl+C show it, while the pages read before the load stay behind it.
TEST(SaveScreens, AfterALoadTheBacklogReturnsToTheLoadedPage) {
  const struct {
    const char* name;
    const char* script;  // or the fixture's own
    const char* reach;
    const char* go_on;
    const char* newest;  // the backlog's newest line after the load
    const char* copied;  // Ctrl+C over the loaded game
    int backlog_page;    // the line the backlog opens on
  } cases[] = {
      {"page", "", first_page, "click 400 300\nrun 20\nuntil message_waiting\nclick 400 300\nuntil choice_waiting\n",
       "First, page.", "First, page.", 28},
      {"choices", "", choices, "click 100 470\nrun 20\nuntil message_waiting\n", "Event page.", "Left, go\\nRight", 29},
      // Stored, and drawn, without the "#A" that its split into lines needs.
      {"two-line page", "#LOAD_BACK_CG 1 1\r\n#CG_COPY 0\r\n#DOUBLE_WORD_OUT\r\nあいう$Rかき#A\r\n次のページ#A\r\n",
       first_page, "click 400 300\nrun 20\nuntil message_waiting\n", "\\r\\nあいう$Rかき", "あいう\\nかき", 28},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameFolder game;
    save_fixture_game(game, c.script);
    const ReplayOutcome r = run_replay(
        game, std::string(c.reach) + save_into(1) + c.go_on + load_from(1) + still +
                  "shot loaded.png\nkey ctrl+c\nstate loaded.json\nwheel up 5 5\nrun 20\nstate backlog.json\n"
                  "wheel down 5 5\nwheel down 5 5\n" +
                  still + "shot left.png\nstate left.json\n");
    ASSERT_EQ(r.exit_code, 0) << r.error_output;
    const std::string loaded = r.output("loaded.json");
    ASSERT_EQ(json_number(loaded, "load_screen_open"), 0);
    const std::string backlog = loaded.substr(loaded.find("\"backlog\": ["));
    EXPECT_NE(backlog.find(std::string("\"") + c.newest + "\"]"), std::string::npos) << backlog;
    EXPECT_EQ(json_text(loaded, "clipboard"), c.copied);
    EXPECT_EQ(json_number(r.output("backlog.json"), "backlog_open"), 1);
    EXPECT_EQ(json_number(r.output("backlog.json"), "backlog_page"), c.backlog_page);
    EXPECT_EQ(json_number(r.output("left.json"), "backlog_open"), 0);
    EXPECT_TRUE(r.output("left.png") == r.output("loaded.png"));
  }
}

// A save made right after a load keeps the loaded game whole, its page
// included, not the page that was on screen before the load.
TEST(SaveScreens, ASaveRightAfterALoadKeepsTheLoadedPage) {
  GameFolder game;
  save_fixture_game(game);
  const ReplayOutcome r =
      run_replay(game,
                 std::string(first_page) + save_into(1) + "click 400 300\nrun 20\nuntil message_waiting\n" +
                     load_from(1) + still + save_into(2),
                 "--now 2026-08-03T14:05");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  ASSERT_TRUE(game.exists("SAVE02.kvo"));
  EXPECT_TRUE(game.read("SAVE02.kvo") == game.read("SAVE01.kvo"));
}

// Four runs in one folder: a save without a proper quit, a look at the labels, a save followed by
// a quit, and another look. The files on disk are all that passes from one to the next.
TEST(SaveScreens, LabelsShowTheSavesAndTheStarSurvivesARestartOnlyThroughTheSettingsFile) {
  GameFolder game;
  save_fixture_game(game);
  const std::string empty = "        データ無し";
  // In the menu, 560 205 opens the save screen and 560 252 the load screen. The labels are read on
  // the first before the save and on the second after it. The --now option sets the clock that the
  // stamp comes from.
  const ReplayOutcome first =
      run_replay(game,
                 std::string(first_page) + "rclick 10 10\nclick 560 205\nstate none.json\nrclick 10 10\n" +
                     save_into(5) + "rclick 10 10\nclick 560 252\nstate one.json\n",
                 "--now 2026-08-03T14:05");
  ASSERT_EQ(first.exit_code, 0) << first.error_output;
  const std::string none = first.output("none.json"), one = first.output("one.json");
  EXPECT_EQ(json_number(none, "save_screen_open"), 1);
  // Twelve empty labels in a row up to the closing bracket. The first is matched without its
  // leading spaces.
  EXPECT_EQ(
      none.find("データ無し\", \"        データ無し\", \"        データ無し\", \"        データ無し\", "
                "\"        データ無し\", \"        データ無し\", \"        データ無し\", \"        データ無し\", "
                "\"        データ無し\", \"        データ無し\", \"        データ無し\", \"        データ無し\"]") !=
          std::string::npos,
      true)
      << none;
  // The stamp is month/day(hour:minute), so 2026-08-03T14:05 gives 08/03(14:05). The empty labels
  // on both sides show that only one slot was filled. With each star counted as two columns, the
  // mark and its space are as wide as the eight spaces of the other labels.
  EXPECT_NE(one.find("\"" + empty + "\", \"☆NEW☆ 08/03(14:05)\", \"" + empty + "\""), std::string::npos) << one;
  EXPECT_EQ(json_number(one, "newest_save_slot"), 5);
  EXPECT_EQ(json_text(one, "save_time_stamp"), "08/03(14:05)");

  // The first run ended without writing the settings: no star. A run that
  // quits writes them, and the star comes back.
  const std::string labels_then_quit = std::string(first_page) + "rclick 10 10\nclick 560 252\nstate labels.json\n";
  const ReplayOutcome plain = run_replay(game, labels_then_quit);
  // The date still shows, so it comes with the save file, while eight spaces stand where the star
  // was.
  EXPECT_NE(plain.output("labels.json").find("\"" + empty + "\", \"        08/03(14:05)\", \"" + empty + "\""),
            std::string::npos);
  // Saves over slot 5 at a new time and then closes the window. The Yes is given beforehand for
  // the question that closing asks.
  const ReplayOutcome quit = run_replay(
      game, std::string(first_page) + save_into(5) + "answer yes\nclose\nuntil exit 1000\n", "--now 2026-12-24T09:30");
  EXPECT_EQ(quit.exit_code, 0) << quit.error_output;
  // The new date shows that the second save replaced the first, and the star shows that the newest
  // slot was read back from the settings.
  const ReplayOutcome restarted = run_replay(game, labels_then_quit);
  EXPECT_NE(restarted.output("labels.json").find("\"☆NEW☆ 12/24(09:30)\""), std::string::npos);
  EXPECT_EQ(json_number(restarted.output("labels.json"), "newest_save_slot"), 5);
}

// Rows overlap in three lines, where the upper slot wins; No keeps the
// screen and its labels.
TEST(SaveScreens, ClicksPickTheUpperSlotOnTheOverlapAndNoKeepsTheScreen) {
  GameFolder game;
  save_fixture_game(game);
  // Points close to the borders between rows: y 216 still picks 01 and 217 picks 02; in the other
  // column y 252 still picks 08 and 253 picks 09.
  const struct {
    int x, y;
    const char* slot;
  } clicks[] = {{176, 214, "01"}, {200, 216, "01"}, {378, 217, "02"}, {453, 250, "08"},
                {655, 252, "08"}, {500, 253, "09"}, {300, 396, "06"}};
  std::string events = std::string(first_page) + "rclick 10 10\nclick 560 205\nstate open.json\n";
  // The answer is queued before the click, as it has to be there when the box opens. Each click
  // gets its own.
  for (const auto& c : clicks) events += "answer no\nclick " + std::to_string(c.x) + " " + std::to_string(c.y) + "\n";
  events += "state after.json\n";
  const ReplayOutcome r = run_replay(game, events);
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  const std::vector<std::string> boxes = r.events("message_box");
  // One question per click. The loop below relies on it, pairing box i with click i.
  ASSERT_EQ(boxes.size(), std::size(clicks));
  for (size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_EQ(json_text(boxes[i], "text"), std::string("ファイル") + clicks[i].slot + "にセーブしてよろしいですか？")
        << clicks[i].x << "," << clicks[i].y;
    EXPECT_EQ(json_text(boxes[i], "caption"), "SAVE");
    EXPECT_EQ(json_text(boxes[i], "icon"), "question");
    EXPECT_EQ(json_text(boxes[i], "answer"), "no");
  }
  const std::string after = r.output("after.json");
  EXPECT_EQ(json_number(after, "save_screen_open"), 1);
  EXPECT_EQ(json_number(after, "menu_level"), 1);
  // Compares from slot_labels to the end of the state, since keys such as the clock may differ.
  // Should the key be missing, find gives npos and substr throws, which fails the test.
  EXPECT_EQ(after.substr(after.find("\"slot_labels\"")),
            r.output("open.json").substr(r.output("open.json").find("\"slot_labels\"")));
  EXPECT_FALSE(game.exists("SAVE01.kvo"));
}

// Leaves the save screen by its back button, then opens the load screen, clicks an empty slot and
// goes back from there too.
TEST(SaveScreens, TheBackButtonReturnsToTheGameAndAnEmptySlotLoadsNothing) {
  GameFolder game;
  save_fixture_game(game);
  // The Yes queued before the click on slot 4 would accept a load question if one came up, so a
  // wrongly offered load would not go unnoticed.
  const ReplayOutcome r = run_replay(game, std::string(first_page) + "shot page.png\n" +
                                               "rclick 10 10\nclick 560 205\nclick 600 418\nrun 20\nstate back.json\n"
                                               "shot back.png\nrclick 10 10\nclick 560 252\nanswer yes\nclick " +
                                               std::to_string(slot_x(4)) + " " + std::to_string(slot_y(4)) +
                                               "\nstate empty.json\nclick 600 418\nstate load_back.json\n");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  // Covers the whole run: neither the back button nor the empty slot may open a box.
  EXPECT_TRUE(r.events("message_box").empty());
  const std::string back = r.output("back.json"), empty = r.output("empty.json");
  EXPECT_EQ(json_number(back, "message_waiting"), 1);
  EXPECT_EQ(json_number(back, "save_screen_open"), 0);
  EXPECT_EQ(json_number(back, "menu_level"), 0);
  EXPECT_TRUE(r.output("back.png") == r.output("page.png"));
  EXPECT_EQ(json_number(empty, "load_screen_open"), 1);
  EXPECT_EQ(json_number(r.output("load_back.json"), "message_waiting"), 1);
}

// Files that hold no whole save (empty, without a ',', noise) are labelled
// as damaged; a click on one says it cannot be loaded, asks nothing and
// changes nothing, and a whole save beside them still loads.
TEST(SaveScreens, ADamagedSlotIsLabelledAsSuchAndAClickOnItOnlySaysSo) {
  GameFolder game;
  save_fixture_game(game);
  // The whole save in slot 1 is made by a run of its own, so its label later carries a date but no
  // star.
  ASSERT_EQ(run_replay(game, std::string(first_page) + save_into(1), "--now 2026-08-03T14:05").exit_code, 0);
  std::string noise;
  // The remainder is 0 to 250 and the added 1 makes it 1 to 251, so no byte is zero. For example,
  // i = 0 gives 14 and i = 1 gives 152.
  for (int i = 0; i < 3000; ++i) noise += static_cast<char>((i * 7919 + 13) % 251 + 1);
  game.file("SAVE02.kvo", "");
  game.file("SAVE03.kvo", "\xCD\xCE\xCF\xCE\xCD");  // "00000" scrambled, no ','
  game.file("SAVE04.kvo", noise);
  std::string clicks;
  for (int slot = 2; slot <= 4; ++slot)
    clicks += "click " + std::to_string(slot_x(slot)) + " " + std::to_string(slot_y(slot)) + "\nrun 20\n";
  // The states before and after the clicks are both taken with the pointer parked. The Yes is
  // queued only for the last click, on the whole save.
  const ReplayOutcome r =
      run_replay(game, std::string(event_page) + "rclick 10 10\nclick 560 252\n" + still + "state before.json\n" +
                           clicks + still + "state after.json\nanswer yes\nclick " + std::to_string(slot_x(1)) + " " +
                           std::to_string(slot_y(1)) + "\nrun 20\nstate loaded.json\n");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  const std::string before = r.output("before.json");
  const std::string damaged = "        データ破損";
  EXPECT_NE(before.find("[\"        08/03(14:05)\", \"" + damaged + "\", \"" + damaged + "\", \"" + damaged +
                        "\", \"        データ無し\""),
            std::string::npos)
      << before;
  const std::vector<std::string> boxes = r.events("message_box");
  // Three notices and one question. The count is asserted because boxes[0] to boxes[3] are read
  // below.
  ASSERT_EQ(boxes.size(), 4u);
  for (int slot = 2; slot <= 4; ++slot) {
    // The boxes come in the order of the clicks, so slot 2 is box 0 and slot 4 is box 2.
    const std::string& box = boxes[static_cast<size_t>(slot - 2)];
    EXPECT_EQ(json_text(box, "text"), "ファイル0" + std::to_string(slot) + "は破損しているためロードできません。");
    EXPECT_EQ(json_text(box, "caption"), "LOAD");
    EXPECT_EQ(json_text(box, "buttons"), "ok");
  }
  // Only the clock may move on. Everything else in the state, the labels and the open screen
  // included, has to be the same after three refused loads.
  EXPECT_EQ(without(r.output("after.json"), {"t"}), without(before, {"t"}));
  // The whole save: asked, and loaded.
  EXPECT_EQ(json_text(boxes[3], "text"), "ファイル01をロードしてよろしいですか？");
  const std::string loaded = r.output("loaded.json");
  EXPECT_EQ(json_number(loaded, "load_screen_open"), 0);
  EXPECT_EQ(json_number(loaded, "message_waiting"), 1);
  EXPECT_EQ(json_number(loaded, "resume_state"), 1);
  EXPECT_FALSE(json_text(loaded, "restored_page_text").empty());
}

// A save whose music was none since the start: the load only closes the
// device, and the keep-alive then plays the piece written last again.
TEST(SaveScreens, ASaveWithoutMusicOnlyClosesTheDevice) {
  GameFolder game;
  // The first page comes before any music and the second after piece 7 has started, so a save on
  // the first and a load on the second goes from music to none.
  save_fixture_game(game, std::string("#SYS_LOAD\r\n#LOAD_BACK_CG 1 1\r\nQuiet page.#A\r\n#BGM_PLAY 7\r\n"
                                      "Loud page.#A\r\n"));
  ASSERT_EQ(run_replay(game, std::string(first_page) + save_into(1)).exit_code, 0);
  const ReplayOutcome r = run_replay(game, std::string(event_page) + load_from(1) + "run 5\nstate loaded.json\n");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  EXPECT_EQ(json_number(r.output("loaded.json"), "current_bgm"), 0);
  // The first close belongs to the load. The status query that follows finds the device closed,
  // which leads to the second close and the new open.
  const std::vector<std::string> after_yes = media_commands(r, line_of(r, "ロードしてよろしいですか"));
  ASSERT_GE(after_yes.size(), 4u);
  EXPECT_EQ(after_yes[0], "close mp3");
  EXPECT_EQ(after_yes[1], "status mp3 mode");
  EXPECT_EQ(after_yes[2], "close mp3");
  EXPECT_EQ(after_yes[3], "open play.mp3 type mpegvideo alias mp3");
  // Still piece 7 from the page that was left, as the load wrote no other piece into the file.
  EXPECT_EQ(game.read("play.mp3"), fixture_piece(7));
}

TEST(SaveScreens, AFullDiskKeepsTheOldFileAndTellsThePlayer) {
  GameFolder game;
  save_fixture_game(game);
  ASSERT_EQ(run_replay(game, std::string(first_page) + save_into(2)).exit_code, 0);
  const std::string old = game.read("SAVE02.kvo");
  const ReplayOutcome r = run_replay(game, std::string(event_page) + save_into(2) + "answer ok\nstate full.json\n",
                                     "--disk-full-after-bytes 100 --now 2030-05-05T05:05");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  EXPECT_EQ(game.read("SAVE02.kvo"), old);
  EXPECT_TRUE(temporary_files(game.path()).empty());
  const std::vector<std::string> boxes = r.events("message_box");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(json_text(boxes[1], "text"), "ファイル02にセーブできませんでした。");
  EXPECT_EQ(json_text(boxes[1], "caption"), "SAVE");
  EXPECT_EQ(json_text(boxes[1], "buttons"), "ok");
  EXPECT_NE(boxes[1].find("\"owner\": true"), std::string::npos);
  const std::string full = r.output("full.json");
  EXPECT_EQ(json_number(full, "newest_save_slot"), 0);
  EXPECT_EQ(json_number(full, "save_screen_open"), 1);
}

}  // namespace

namespace {

// The labels are drawn over themselves tick after tick; once they have
// settled the idle wait holds the screen still, and it looks the same as
// when every tick is run.
TEST(SaveScreens, TheSlotScreenSettlesAndThenWaitsWithTheIdleRule) {
  GameFolder game;
  save_fixture_game(game);
  // Two still stretches of 3000 each, one with the pointer on the row of slot 5 and one with it
  // parked, so both looks of the row get time to settle.
  const std::string events = std::string(first_page) + "rclick 10 10\nclick 560 205\nmove " +
                             std::to_string(slot_x(5)) + " " + std::to_string(slot_y(5)) +
                             "\nrun 3000\nshot slots.png\nmove 5 5\nrun 3000\nshot grey.png\n";
  const ReplayOutcome turns = run_replay(game, events), idle = run_replay(game, events, "--idle-wait");
  ASSERT_EQ(turns.exit_code, 0) << turns.error_output;
  ASSERT_EQ(idle.exit_code, 0) << idle.error_output;
  EXPECT_TRUE(turns.output("slots.png") == idle.output("slots.png"));
  EXPECT_TRUE(turns.output("grey.png") == idle.output("grey.png"));
  // Counts the queries of the music device, which stand in for the number of ticks that were
  // really run. The comparison adds 1 or 0.
  const auto queries = [](const ReplayOutcome& r) {
    size_t n = 0;
    for (const std::string& line : r.events("media")) n += json_text(line, "command") == "status mp3 mode";
    return n;
  };
  EXPECT_GT(queries(turns), 6000u);
  // The idle wait must skip more than four fifths of the queries. Against 6005 in the full run,
  // 1200 would pass and 1201 would not.
  EXPECT_LT(queries(idle) * 5, queries(turns)) << queries(idle);
}

}  // namespace
