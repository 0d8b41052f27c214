// Pages and choices as velmora-replay shows them: the text keys of the
// state file, clicks through the event script, and the boxes in the log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace {

// The tests play short scripts through run_replay and compare state files taken at chosen moments
// of the run. Most values are read with json_number and json_text; whole arrays are matched as
// literal JSON text, so spacing and order count. The flags a choice sets are read by
// game_flag_values, which returns an empty list when the key is missing. Times and text positions
// follow from the default text speed of 20 ms a character.
std::vector<long long> game_flag_values(const std::string& json) {
  std::vector<long long> flags;
  const size_t at = json.find("\"game_flags\": [");
  if (at == std::string::npos) return flags;
  // 15 is the length of the searched text, bracket included, so p starts at the first number.
  const char* p = json.c_str() + at + 15;
  while (*p && *p != ']') {
    char* end = nullptr;
    // strtoll leaves end just past the number. The loop moves on only because the array holds
    // nothing but integers, commas and spaces.
    flags.push_back(std::strtoll(p, &end, 10));
    p = end;
    while (*p == ',' || *p == ' ') ++p;
  }
  return flags;
}

TEST(TextReplay, PagesWaitAndGoOnInTheStateFile) {
  GameFolder game;
  game.script("s_00.kvo", "#MESSAGE_COLOR_CHANGE 255 200 0\r\n「はじめまして」$R二行目#A\r\n次のページ#A\r\n");
  const ReplayOutcome out = run_replay(game,
                                       "until message_waiting\nstate a.json\nclick 300 100\n"
                                       "until message_waiting\nstate b.json\n");
  ASSERT_EQ(out.exit_code, 0) << out.error_output;
  const std::string a = out.output("a.json"), b = out.output("b.json");
  EXPECT_EQ(json_number(a, "text_speed"), 20);
  EXPECT_EQ(json_number(a, "saved_text_speed"), 0);
  EXPECT_NE(a.find("\"text_colour\": [255, 200, 0]"), std::string::npos);
  EXPECT_EQ(json_text(a, "page_text"), "「はじめまして」$R二行目");
  // The closing bracket in the pattern pins the page to the last place of its array; after the
  // next page it must stand one place earlier.
  EXPECT_NE(a.find(", \"「はじめまして」$R二行目\"],"), std::string::npos);  // backlog line 29
  EXPECT_EQ(json_number(a, "choice_count"), 0);
  EXPECT_NE(b.find("\"「はじめまして」$R二行目\", \"次のページ\"],"), std::string::npos);
  // The search starts at "text_channels" so that an x elsewhere in the state is not taken.
  EXPECT_EQ(json_number(b, "x", b.find("\"text_channels\"")), 32);
  EXPECT_EQ(json_number(b, "y", b.find("\"text_channels\"")), 460);
  // The second page has five characters at 20 ms each, so more than 100 ms must pass between the
  // two states.
  EXPECT_GT(json_number(b, "t"), json_number(a, "t") + 5 * 20);
}

TEST(TextReplay, TheFirstPageShowsACharacterInItsFirstFrame) {
  GameFolder game;
  game.script("s_00.kvo", "ABCD#A\r\n");
  // Runs of 19 and 1 ms bracket the 20 ms step: the second character must be missing at 19 and
  // present at 20.
  const ReplayOutcome out =
      run_replay(game, "until text_printing\nstate a.json\nrun 19\nstate b.json\nrun 1\nstate c.json\n");
  ASSERT_EQ(out.exit_code, 0) << out.error_output;
  const std::string a = out.output("a.json"), b = out.output("b.json"), c = out.output("c.json");
  // Text starts at x 32 and each of these letters advances it by 14, so 46 means one letter drawn.
  EXPECT_EQ(json_number(a, "x", a.find("\"text_channels\"")), 32 + 14);
  // The next characters keep the pace of the text speed.
  EXPECT_EQ(json_number(b, "x", b.find("\"text_channels\"")), 32 + 14);
  EXPECT_EQ(json_number(c, "x", c.find("\"text_channels\"")), 32 + 2 * 14);
  EXPECT_EQ(json_number(c, "t") - json_number(a, "t"), 20);
}

// A click on a page that has waited longer than a character's step, then
// line breaks, a comment and a label line before the next page. One turn a millisecond: the click's move, press and
// release, each of the nine steps over the lines, the page's tick, then the
// look at it. With the desktop's prompt turns the click's messages, all
// waiting, and the steps over the lines take no time; the page's tick keeps
// its 1 ms and shows the first character at once. Either way the game is
// left in the same state.
TEST(TextReplay, PromptTurnsTakeAClickAndThePassOverLinesAtOnce) {
  GameFolder game;
  game.script("s_00.kvo", "あ#A\r\n\r\n## a comment\r\n*NEXT:\r\nい#A\r\n");
  const std::string events =
      "until message_waiting\nrun 50\nstate wait.json\nclick 400 300\nuntil text_printing\nstate page.json\n";
  struct Case {
    const char* arguments;
    long long turns;  // from the click to the first look at the new page
  };
  std::string states[2];
  const Case cases[] = {{"", 13}, {"--prompt-turns", 2}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(cases[i].arguments);
    const ReplayOutcome out = run_replay(game, events, cases[i].arguments);
    ASSERT_EQ(out.exit_code, 0) << out.error_output;
    const std::string wait = out.output("wait.json"), page = out.output("page.json");
    EXPECT_EQ(json_number(page, "t") - json_number(wait, "t"), cases[i].turns);
    EXPECT_EQ(json_number(page, "x", page.find("\"text_channels\"")), 32 + 28);  // い is drawn
    states[i] = page.substr(page.find(',', page.find("\"t\"")));
  }
  EXPECT_EQ(states[0], states[1]);
}

TEST(TextReplay, ChoicesArePickedByClicksAndRightClickFindsNoLabel) {
  GameFolder game;
  // Branch k copies k into flag 1, so the flag tells which choice ran. The line after the block
  // sets flag 2, which proves that the script went on.
  game.script("s_00.kvo",
              "{#SELECT 3\r\n北へ\r\n南へ\r\n戻る\r\n/#FLAG_COPY 1 1\r\n/#FLAG_COPY 1 2\r\n/#FLAG_COPY 1 3\r\n}\r\n"
              "#FLAG_COPY 2 1\r\n");
  // The click at y 491 must pick nothing, and the one at 493 must pick the second choice.
  const ReplayOutcome out =
      run_replay(game,
                 "until choice_waiting\nstate c.json\nrclick 100 470\nstate m.json\nrclick 100 470\n"
                 "click 40 491\n"
                 "state d.json\nclick 40 493\nrun 100\nstate e.json\n");
  ASSERT_EQ(out.exit_code, 0) << out.error_output;
  const std::string c = out.output("c.json");
  EXPECT_EQ(json_number(c, "choice_count"), 3);
  EXPECT_NE(c.find("\"choice_texts\": [\"北へ\", \"南へ\", \"戻る\", \"\"]"), std::string::npos);
  const std::vector<std::string> boxes = out.events("message_box");
  // Two right clicks give one box, because the second only closes the menu.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(json_text(boxes[0], "text"), "ラベル[*SCR_BACK:]が設定されていません");
  EXPECT_EQ(json_text(boxes[0], "caption"), "Error");
  // No label: the menu opened instead, and the next right click closed it.
  EXPECT_EQ(json_number(out.output("m.json"), "menu_level"), 1);
  EXPECT_EQ(json_number(out.output("d.json"), "choice_waiting"), 1);
  const std::vector<long long> flags = game_flag_values(out.output("e.json"));
  ASSERT_EQ(flags.size(), 255u);
  EXPECT_EQ(flags[1], 2);
  EXPECT_EQ(flags[2], 1);
}

}  // namespace
