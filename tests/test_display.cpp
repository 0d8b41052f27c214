// The switch to full screen and back, through velmora-replay's virtual display.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/fixture.h"

namespace {

// The second #WINDOW_FULL meets a game that is already full screen, so whatever it did would show
// up as extra events in the log. The long #WAIT keeps the script from ending while the states are
// taken.
const char* const script = "#WINDOW_FULL\r\n#WINDOW_FULL\r\n#WAIT 100000\r\n";
// The first state is taken in full screen and the second once the game has exited. The yes stands
// ready before the close that leads to the exit.
const char* const events = "run 100\nstate full.json\nanswer yes\nclose\nuntil exit 1000\nstate after.json\n";

// Exactly three display events, test, change and restore, are allowed for the whole run, which
// also proves that the repeated #WINDOW_FULL touches the mode no further.
TEST(Display, WindowFullSwitchesOnceAndShutdownRestoresTheDesktop) {
  GameFolder game;
  game.script("s_00.kvo", script);
  const ReplayOutcome r = run_replay(game, events, "--desktop 1920x1080@75");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  const std::string full = r.output("full.json");
  EXPECT_EQ(json_number(full, "fullscreen_active"), 1);
  EXPECT_EQ(json_text(full, "style"), "popup");
  // The search starts at the "window" key, so that an x or width standing earlier in the state is
  // not read in its place.
  EXPECT_EQ(json_number(full, "x", full.find("\"window\"")), 0);
  EXPECT_EQ(json_number(full, "width", full.find("\"window\"")), 800);
  EXPECT_EQ(json_int_array(full, "game_flags").at(204), 0) << "window_mode: full screen";

  const auto display = r.events("display");
  ASSERT_EQ(display.size(), 3u);
  // The offered 800x600 mode at the desktop's rate is tested, then the
  // prepared mode (driver's default rate) is set; shutdown restores.
  EXPECT_EQ(json_text(display[0], "action"), "test");
  EXPECT_EQ(json_number(display[0], "hz"), 75);
  EXPECT_EQ(json_text(display[1], "action"), "change");
  EXPECT_EQ(json_number(display[1], "width"), 800);
  EXPECT_EQ(json_text(display[2], "action"), "restore");
  // 1920 is the desktop width given by --desktop, so the restore goes back to the desktop's mode
  // and not to the 800 of the change.
  EXPECT_EQ(json_number(display[2], "width"), 1920);

  const std::string after = r.output("after.json");
  EXPECT_EQ(json_number(after, "fullscreen_active"), 0);
  EXPECT_EQ(json_text(after, "style"), "window");
  EXPECT_EQ(json_int_array(after, "game_flags").at(204), 1) << "window_mode: window";
}

TEST(Display, TheWindowChangesThirtyMillisecondsAfterTheModeChange) {
  GameFolder game;
  game.script("s_00.kvo", script);
  const ReplayOutcome r = run_replay(game, events, "--desktop 1920x1080@75");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  // Both directions keep the same order: the mode event comes first, then the window takes the
  // style paired with it here.
  const struct {
    const char* display_action;
    const char* style;
  } cases[] = {{"change", "popup"}, {"restore", "window"}};
  for (const auto& c : cases) {
    size_t at = 0;
    // Stops at the first display event with the wanted action. If there is none, at ends equal to
    // the log's size, and the assertion below fails before the log is indexed with it.
    while (at < r.log.size() &&
           !(json_text(r.log[at], "event") == "display" && json_text(r.log[at], "action") == c.display_action))
      ++at;
    ASSERT_LT(at, r.log.size()) << c.display_action;
    const long long t = json_number(r.log[at], "t");
    // Every window change up to the restyle comes 30 ms after the mode change.
    bool restyled = false;
    // Lines that are not window events are passed over, and the loop ends with the first style
    // event, so later window events may have other times. With a mode change at t = 100, each
    // window event up to that one must read 130.
    for (size_t i = at + 1; i < r.log.size() && !restyled; ++i) {
      if (json_text(r.log[i], "event") != "window") continue;
      EXPECT_EQ(json_number(r.log[i], "t"), t + 30) << c.display_action << ": " << r.log[i];
      restyled = json_text(r.log[i], "action") == "style";
      if (restyled) {
        EXPECT_EQ(json_text(r.log[i], "style"), c.style) << c.display_action;
      }
    }
    // Without this check a log with no window event after the mode change would pass, since the
    // loop would have compared nothing.
    EXPECT_TRUE(restyled) << c.display_action;
  }
}

// The desktop runs at 60, while the 800x600 entries offered are one at 75 and one marked :16.
// Neither is taken, so full screen becomes a popup window of the desktop's own 1920x1080, and flag
// 204 reads 0 just as it does after a real mode change.
TEST(Display, WithoutAMatchingModeAWindowCoversTheDesktop) {
  GameFolder game;
  game.script("s_00.kvo", script);
  const ReplayOutcome r = run_replay(game, "run 100\nstate s.json\n",
                                     "--desktop 1920x1080@60 --modes 1920x1080@60,800x600@75,800x600@60:16");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  // No mode is tested or changed: the display keeps the desktop's.
  EXPECT_TRUE(r.events("display").empty());
  const std::string s = r.output("s.json");
  EXPECT_EQ(json_number(s, "fullscreen_active"), 1);
  EXPECT_EQ(json_int_array(s, "game_flags").at(204), 0) << "window_mode: full screen";
  EXPECT_EQ(json_text(s, "style"), "popup");
  const size_t w = s.find("\"window\"");
  EXPECT_EQ(json_number(s, "x", w), 0);
  EXPECT_EQ(json_number(s, "width", w), 1920);
  EXPECT_EQ(json_number(s, "height", w), 1080);
  const auto windows = r.events("window");
  // The script asks for full screen twice, yet one full_screen event is logged.
  EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                          [](const std::string& line) { return json_text(line, "action") == "full_screen"; }),
            1)
      << "the second WINDOW_FULL does nothing";
}

TEST(Display, WindowOpensCentredWithTheComputedOuterSize) {
  GameFolder game;
  const ReplayOutcome r = run_replay(game, "run 5\nstate s.json\n", "--desktop 1280x720@60 --no-script");
  ASSERT_EQ(r.exit_code, 0);
  const std::string s = r.output("s.json");
  const size_t w = s.find("\"window\"");
  const long long width = json_number(s, "width", w), height = json_number(s, "height", w);
  // The position follows from the outer size, not the client area: with the width of 806 expected
  // below, x is (1280 - 806) / 2 = 237. The 806 is 800 plus a frame of 3 on either side.
  EXPECT_EQ(json_number(s, "x", w), (1280 - width) / 2);
  EXPECT_EQ(json_number(s, "y", w), (720 - height) / 2);
  // A frame of 3 and a caption around an 800x600 client area.
  EXPECT_EQ(width, 806);
}

}  // namespace
