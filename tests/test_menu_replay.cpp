// The system menu in whole runs: quitting and returning to the title after
// their questions, and the configuration screen's music buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/audio_fixture.h"
#include "support/fixture.h"
#include "support/pictures.h"

namespace {

// A game that loads its settings and waits on a page, with the menu's
// pictures; s2_00 marks flag 5 when the title script runs.
void menu_game(const GameFolder& game, const std::string& script = "#SYS_LOAD\r\nA page.#A\r\n") {
  std::vector<ArchiveInput> pictures;
  // Keys 1 to 12 give greys 20 to 240, so each picture is a distinct flat shade and the product
  // still fits in a byte; a key of 13 would make 260 and wrap to 4.
  for (int key = 1; key <= 12; ++key) {
    const uint8_t v = static_cast<uint8_t>(key * 20);
    pictures.push_back({key, flat_bmp(800, 600, v, v, v), "picture"});
  }
  write_archive(game, 14, pictures);
  game.script("s_00.kvo", script);
  // The flag is set before the page, so once this script waits on "Title." flag 5 must already be
  // 1.
  game.script("s2_00.kvo", "#FLAG_COPY 5 1\r\nTitle.#A\r\n");
}

// Picks the replay's file_write events for one file, in the order they happened. Whole event lines
// are returned so that a caller can count them or read further fields such as "bytes"; a file with
// no writes gives an empty list.
std::vector<std::string> writes_of(const ReplayOutcome& r, const std::string& name) {
  std::vector<std::string> out;
  for (const std::string& line : r.events("file_write"))
    if (json_text(line, "name") == name) out.push_back(line);
  return out;
}

// Button centres: quit (4) and return to the title (5) of the menu.
const char quit_button[] = "click 640 351\n";
const char title_button[] = "click 654 397\n";

TEST(MenuReplay, QuitAsksAndEndsTheGameOnlyOnYes) {
  GameFolder game;
  menu_game(game);
  // The answer is set before the click because the click is what raises the question. The state
  // between the two clicks shows that a "no" leaves the menu open at level 1.
  const ReplayOutcome r =
      run_replay(game, std::string("until message_waiting\nrclick 10 10\nanswer no\n") + quit_button +
                           "state no.json\nanswer yes\n" + quit_button + "until exit 1000\n");
  EXPECT_EQ(r.exit_code, 0) << r.error_output;
  EXPECT_EQ(json_number(r.output("no.json"), "menu_level"), 1);
  const std::vector<std::string> boxes = r.events("message_box");
  // Must be an ASSERT: the lines below index boxes[0] and boxes[1], which a shorter list would not
  // have.
  ASSERT_EQ(boxes.size(), 2u);
  for (const std::string& box : boxes) expect_quit_question(box);
  EXPECT_EQ(json_text(boxes[0], "answer"), "no");
  EXPECT_EQ(json_text(boxes[1], "answer"), "yes");
  // Counted over the whole run, so the refused and the accepted click together may cause one
  // write.
  EXPECT_EQ(writes_of(r, "SYS.kvo").size(), 1u);
  EXPECT_TRUE(game.exists("SYS.kvo"));
  EXPECT_EQ(r.events("exit").size(), 1u);
}

TEST(MenuReplay, ReturnToTitleAsksThenSavesTheSettingsAndRunsTheTitleScript) {
  GameFolder game;
  menu_game(game);
  // yes.json is taken straight after the accepted click, while the title script is loaded but
  // still at cursor 0; title.json is taken once that script has reached its page.
  const ReplayOutcome r = run_replay(game, std::string("until message_waiting\nrclick 10 10\nanswer no\n") +
                                               title_button + "state no.json\nanswer yes\n" + title_button +
                                               "state yes.json\nuntil message_waiting\nstate title.json\n");
  EXPECT_EQ(r.exit_code, 0) << r.error_output;
  const std::string no = r.output("no.json"), yes = r.output("yes.json"), title = r.output("title.json");
  EXPECT_EQ(json_number(no, "menu_level"), 1);
  EXPECT_EQ(json_text(no, "script_file_name"), "s_00.kvo");
  const std::vector<std::string> boxes = r.events("message_box");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(json_text(boxes[1], "text"), "タイトルに戻りますか？");
  EXPECT_EQ(json_text(boxes[1], "caption"), "確認");
  EXPECT_EQ(json_text(boxes[1], "answer"), "yes");
  EXPECT_EQ(json_number(yes, "script_running"), 1);
  EXPECT_EQ(json_number(yes, "menu_level"), 0);
  EXPECT_EQ(json_text(yes, "script_file_name"), "s2_00.kvo");
  EXPECT_EQ(json_number(yes, "script_cursor"), 0);
  EXPECT_EQ(json_int_array(title, "game_flags")[5], 1);
  EXPECT_EQ(writes_of(r, "SYS.kvo").size(), 1u);
}

TEST(MenuReplay, MusicOffPlaysSlotZeroAndMusicOnResumesThePiece) {
  GameFolder game;
  // BGM_PLAY runs before the page waits, so piece 3 is already the requested music when the menu
  // opens.
  menu_game(game, "#SYS_LOAD\r\n#BGM_PLAY 3\r\nA page.#A\r\n");
  write_audio_archives(game);
  // Menu, configuration (button 3), music off (10), state, music on (9).
  const ReplayOutcome r = run_replay(game,
                                     "until message_waiting\nrclick 10 10\nclick 628 304\nclick 450 353\n"
                                     "state off.json\nclick 362 353\nstate on.json\n");
  EXPECT_EQ(r.exit_code, 0) << r.error_output;
  const std::string off = r.output("off.json"), on = r.output("on.json");
  EXPECT_EQ(json_int_array(off, "game_flags")[203], 1);
  EXPECT_EQ(json_int_array(on, "game_flags")[203], 0);
  EXPECT_EQ(json_number(on, "requested_bgm"), 3);
  EXPECT_EQ(json_number(on, "menu_level"), 2);
  std::vector<long long> sizes;
  for (const std::string& line : writes_of(r, "play.mp3")) sizes.push_back(json_number(line, "bytes"));
  const long long piece = static_cast<long long>(fixture_piece(3).size()),
                  silence = static_cast<long long>(fixture_piece(0).size());
  // Three writes in order: the script's piece, slot 0 on switching off, the piece again on
  // switching on. Sizes tell them apart only while fixture pieces 3 and 0 differ in length.
  EXPECT_EQ(sizes, (std::vector<long long>{piece, silence, piece}));
  // Equal sizes don't prove equal content, so the file left by the last write is compared in full.
  EXPECT_EQ(game.read("play.mp3"), fixture_piece(3));
}

}  // namespace
