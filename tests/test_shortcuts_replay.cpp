// The mouse wheel, Alt+Return and Ctrl+C as velmora-replay delivers them:
// the backlog paged by the wheel, the full-screen switch by key with and
// without an 800x600 mode, and the text the clipboard receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/pictures.h"

namespace {

const char three_pages[] = "一のページ#A\r\n二のページ#A\r\n三のページ#A\r\n#WAIT 100000\r\n";
const char choices[] = "一のページ#A\r\n二のページ#A\r\n{#SELECT 2\r\n右へ\r\n左へ\r\n/\r\n/\r\n}\r\n#WAIT 100000\r\n";

struct Step {
  const char* events;
  const char* mode;  // the main mode afterwards
  int backlog_page;  // while the backlog is open
};

std::string main_mode_of(const std::string& state) {
  for (const char* mode : {"message_waiting", "choice_waiting", "backlog_open", "script_running", "text_printing"})
    if (json_number(state, mode) == 1) return mode;
  return "other";
}

void run_steps(const std::string& script, const std::string& start, const std::vector<Step>& steps) {
  GameFolder game;
  game.script("s_00.kvo", script);
  std::string events = start;
  for (size_t i = 0; i < steps.size(); ++i)
    events += std::string(steps[i].events) + "\nrun 5\nstate " + std::to_string(i) + ".json\n";
  const ReplayOutcome r = run_replay(game, events);
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(std::to_string(i) + ": " + steps[i].events);
    const std::string state = r.output(std::to_string(i) + ".json");
    EXPECT_EQ(main_mode_of(state), steps[i].mode);
    if (std::string(steps[i].mode) == "backlog_open") {
      EXPECT_EQ(json_number(state, "backlog_page"), steps[i].backlog_page);
    }
  }
}

TEST(Wheel, OpensAndPagesTheBacklogOverAWaitingPage) {
  run_steps(three_pages,
            "until message_waiting\nclick 300 100\nuntil message_waiting\nclick 300 100\nuntil message_waiting\n",
            {
                {"wheel down 300 100", "message_waiting", 0},  // down does nothing over the page
                {"wheel up 300 100", "backlog_open", 28},
                {"wheel up 300 100", "backlog_open", 27},
                {"wheel up 300 100", "backlog_open", 27},  // line 26 is empty
                {"wheel down 300 100", "backlog_open", 28},
                {"wheel down 300 100", "message_waiting", 0},  // down on the last line leaves
            });
}

TEST(Wheel, OverChoicesStartsAtTheNewestPageAndLeavesToThem) {
  run_steps(choices,
            "until message_waiting\nclick 300 100\nuntil message_waiting\nclick 300 100\nuntil choice_waiting\n",
            {
                {"wheel up 300 100", "backlog_open", 29},
                {"wheel up 300 100", "backlog_open", 28},
                {"wheel down 300 100\nwheel down 300 100", "choice_waiting", 0},
            });
}

TEST(Wheel, DoesNothingWhileTheScriptRunsOrTheMenuIsOpen) {
  run_steps("#WAIT 2000\r\n一のページ#A\r\n二のページ#A\r\n", "run 10\n",
            {
                {"wheel up 300 100", "script_running", 0},
                {"until message_waiting\nclick 300 100\nuntil message_waiting\nrclick 300 100", "other", 0},
                {"wheel up 300 100\nwheel down 300 100", "other", 0},
            });
}

// Alt+Return enters and leaves full screen as the configuration buttons do,
// by the display switch where 800x600 is offered and by a window covering
// the desktop where it is not; window_mode follows both ways.
TEST(AltReturn, SwitchesFullScreenWithAndWithoutThe800x600Mode) {
  struct Case {
    const char* modes;
    bool switched;  // the display mode changes
  };
  for (const Case& c : {Case{"1920x1080@60,800x600@60", true}, Case{"1920x1080@60,1280x720@60", false}}) {
    SCOPED_TRACE(c.modes);
    GameFolder game;
    game.script("s_00.kvo", "#WAIT 100000\r\n");
    const ReplayOutcome r = run_replay(
        game,
        "run 10\nstate window.json\nkey alt+return\nrun 50\nstate full.json\nkey alt+return\nrun 50\nstate back.json\n",
        std::string("--desktop 1920x1080@60 --modes ") + c.modes);
    ASSERT_EQ(r.exit_code, 0) << r.error_output;
    const std::string window = r.output("window.json"), full = r.output("full.json"), back = r.output("back.json");
    EXPECT_EQ(json_number(full, "fullscreen_active"), 1);
    EXPECT_EQ(json_int_array(full, "game_flags").at(204), 0) << "window_mode: full screen";
    EXPECT_EQ(json_text(full, "style"), "popup");
    const size_t w = full.find("\"window\"");
    EXPECT_EQ(json_number(full, "width", w), c.switched ? 800 : 1920);
    EXPECT_EQ(json_number(full, "height", w), c.switched ? 600 : 1080);
    EXPECT_EQ(r.events("display").empty(), !c.switched);

    EXPECT_EQ(json_number(back, "fullscreen_active"), 0);
    EXPECT_EQ(json_int_array(back, "game_flags").at(204), 1) << "window_mode: window";
    EXPECT_EQ(json_text(back, "style"), "window");
    for (const char* key : {"x", "y", "width", "height"})
      EXPECT_EQ(json_number(back, key, back.find("\"window\"")), json_number(window, key, window.find("\"window\"")))
          << key;
  }
}

TEST(AltReturn, OnTheConfigurationScreenMovesItsMark) {
  GameFolder game;
  std::vector<ArchiveInput> pictures;
  for (int key = 1; key <= 12; ++key)
    pictures.push_back({key, flat_bmp(800, 600, static_cast<uint8_t>(key * 20), 90, 160), "picture"});
  write_archive(game, 14, pictures);
  game.script("s_00.kvo", "ページ#A\r\n");
  const ReplayOutcome r = run_replay(game,
                                     "until message_waiting\nkey alt+return\nrun 50\nrclick 10 10\nrun 5\n"
                                     "click 628 304\nrun 5\nstate config.json\nshot full.png\nkey alt+return\nrun 50\n"
                                     "shot window.png\nclick 560 203\nrun 50\nshot clicked.png\n",
                                     "--modes 1920x1080@60");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  ASSERT_EQ(json_number(r.output("config.json"), "menu_level"), 2);
  ASSERT_EQ(json_number(r.output("config.json"), "fullscreen_active"), 1);
  // The key leaves the screen as its window button does.
  EXPECT_NE(r.output("window.png"), r.output("full.png"));
  EXPECT_EQ(r.output("window.png"), r.output("clicked.png"));
}

// Ctrl+C puts on the clipboard what the player reads: inline commands
// left out, line breaks as line ends, the blanks of a two-line page as
// spaces on screen and as '|' in the backlog.
TEST(CtrlC, CopiesTheTextOnScreen) {
  struct Case {
    const char* name;
    const char* script;
    const char* events;
    const char* clipboard;  // as the state file writes it
  };
  const Case cases[] = {
      {"page", "「こんにちは」$R二行目$FONT_M_CHANGE 20 です$WAIT 5 ABC#A\r\n", "until message_waiting",
       "「こんにちは」\\n二行目ですABC"},
      {"two-line page", "#DOUBLE_WORD_OUT\r\nあ#_い$Rう#A\r\n", "until message_waiting", "あ い\\nう"},
      {"backlog", "一のページ$R続き#A\r\n二のページ#A\r\n",
       "until message_waiting\nclick 300 100\nuntil message_waiting\nwheel up 300 100", "一のページ\\n続き"},
      {"two-line page in the backlog", "#DOUBLE_WORD_OUT\r\nあ#_い$Rう#A\r\n二のページ#A\r\n",
       "until message_waiting\nclick 300 100\nuntil message_waiting\nwheel up 300 100", "あ|い\\nう"},
      {"choices", choices,
       "until message_waiting\nclick 300 100\nuntil message_waiting\nclick 300 100\nuntil choice_waiting",
       "右へ\\n左へ"},
      {"nothing on screen", "#WAIT 100000\r\n", "run 10", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameFolder game;
    game.script("s_00.kvo", c.script);
    const ReplayOutcome r =
        run_replay(game, std::string(c.events) + "\nstate before.json\nkey ctrl+c\nstate after.json\n");
    ASSERT_EQ(r.exit_code, 0) << r.error_output;
    EXPECT_EQ(json_text(r.output("before.json"), "clipboard"), "");
    EXPECT_EQ(json_text(r.output("after.json"), "clipboard"), c.clipboard);
  }
}

TEST(ReplayEvents, ModifiedKeysAndTheWheelAreChecked) {
  GameFolder game;
  game.script("s_00.kvo", "#WAIT 100000\r\n");
  for (const char* bad : {"key shift+c", "key alt+", "wheel left 1 2", "wheel up 1", "press ctrl+f13"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(run_replay(game, std::string(bad) + "\n").exit_code, 2);
  }
  EXPECT_EQ(run_replay(game, "press ctrl+alt+x\nrelease ctrl+alt+x\nwheel down 0 599\n").exit_code, 0);
}

}  // namespace
