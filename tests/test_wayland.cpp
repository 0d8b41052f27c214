// The game's real window on a Wayland desktop (sway, headless, as an
// unprivileged user): it shows what the replay shows, takes a click and a
// key, and goes full screen by covering the output, the picture with black
// bars, the output's mode left as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "support/box_pictures.h"
#include "support/fixture.h"
#include "support/pictures.h"
#include "support/save_fixture.h"
#include "support/wayland_session.h"
#include "support/xsession.h"

namespace {

struct Node {
  long x = -1, y = -1, width = -1, height = -1, full_screen = -1;
};

// The game's window in the compositor's tree (width -1 if it has none).
Node game_window(const WaylandSession& w) {
  const std::string tree = w.run("swaymsg -t get_tree");
  Node n;
  const size_t name = tree.find("\"name\": \"velmora_avg_sys\"");
  if (name == std::string::npos) return n;
  const size_t rect = tree.rfind("\"rect\": {", name);
  if (rect == std::string::npos) return n;
  n.x = json_number(tree, "x", rect);
  n.y = json_number(tree, "y", rect);
  n.width = json_number(tree, "width", rect);
  n.height = json_number(tree, "height", rect);
  n.full_screen = json_number(tree, "fullscreen_mode", name);
  return n;
}

// Waits for the window to be as `wanted` says; returns what it is then.
template <typename Wanted>
Node await_window(const WaylandSession& w, Wanted wanted) {
  Node n = game_window(w);
  for (long long end = monotonic_ms() + patience_ms; !wanted(n) && monotonic_ms() < end; sleep_ms(50))
    n = game_window(w);
  return n;
}

// A screenshot of the output's area (x, y, width, height) as RGB.
RgbImage screenshot(const WaylandSession& w, const Node& area) {
  const std::string file = w.runtime_folder() + "/shot.png";
  w.run("grim -g \"" + std::to_string(area.x) + "," + std::to_string(area.y) + " " + std::to_string(area.width) + "x" +
        std::to_string(area.height) + "\" " + file);
  return magick_read(file);
}

long pixels_differing(const RgbImage& a, const RgbImage& b) {
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) return -1;
  long n = 0;
  for (size_t i = 0; i + 2 < a.rgb.size(); i += 3)
    n += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
  return n;
}

// Waits for the window's area to show exactly `expected`.
long await_picture(const WaylandSession& w, const Node& area, const RgbImage& expected) {
  long differing = -1;
  for (long long end = monotonic_ms() + patience_ms; monotonic_ms() < end && differing != 0; sleep_ms(100))
    differing = pixels_differing(screenshot(w, area), expected);
  return differing;
}

// How many pixels of row y are not black.
long lit_in_row(const RgbImage& image, int y) {
  long n = 0;
  for (int x = 0; x < image.width; ++x) {
    const size_t at = (static_cast<size_t>(y) * image.width + x) * 3;
    n += image.rgb[at] != 0 || image.rgb[at + 1] != 0 || image.rgb[at + 2] != 0;
  }
  return n;
}

// What the window's area shows now.
std::function<RgbImage()> area_capture(const WaylandSession& w, const Node& area) {
  return [&w, &area]() { return screenshot(w, area); };
}

// The exit status of a started program once it has ended (then reaped), or
// -1 if it does not end within patience_ms.
int await_exit(pid_t* pid) {
  int status = 0;
  for (long long end = monotonic_ms() + patience_ms; monotonic_ms() < end; sleep_ms(20))
    if (waitpid(*pid, &status, WNOHANG) == *pid) {
      *pid = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
  return -1;
}

// A program started on the desktop, ended with its process group however
// the test ends.
struct Started {
  pid_t pid;
  ~Started() {
    if (pid <= 0) return;
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
};

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(DesktopWayland, ShowsTakesAClickAndAKeyAndGoesFullScreenWithBars) {
#ifndef VELMORA_GAME
  GTEST_SKIP() << "velmora is not built";
#else
  WaylandSession w;
  if (!w.unavailable().empty()) GTEST_SKIP() << "no Wayland compositor to test on: " << w.unavailable();
#ifndef WAYLAND_POINTER
  GTEST_SKIP() << "no virtual pointer for the compositor: libwayland-client's headers were not found";
#endif
  ASSERT_TRUE(w.ok()) << "sway did not start:\n" << read_text(w.runtime_folder() + "/sway.log");

  // A background, then three pages, as the X11 tests show them.
  GameFolder game;
  ASSERT_TRUE(magick("-size 800x600 gradient:#ff8000-#0040c0 " + game.path() + "/back.png"));
  write_archive(game, 11, {{1, game.read("back.png"), "back.png"}});
  game.script("s_00.kvo", "#LOAD_BACK_CG 1 0\n#CG_COPY 10\nあいう#A\nかきく#A\nさしす#A\n#WAIT 1000000;\n");
  const ReplayOutcome replay = run_replay(game,
                                          "move 100 100\nuntil message_waiting\nshot 1.png\n"
                                          "click 100 100\nuntil message_waiting\nshot 2.png\n"
                                          "key space\nuntil message_waiting\nshot 3.png\n");
  ASSERT_EQ(replay.exit_code, 0) << replay.error_output;
  RgbImage pages[3];
  for (int i = 0; i < 3; ++i) pages[i] = magick_read(replay.out_dir + "/" + std::to_string(i + 1) + ".png");
  ASSERT_GT(pixels_differing(pages[0], pages[1]), 100);
  ASSERT_GT(pixels_differing(pages[1], pages[2]), 100);
  ASSERT_TRUE(w.player().take(game.path()));
  ASSERT_TRUE(w.add_input_devices()) << "the seat has no pointer and keyboard";

  const std::string log = w.runtime_folder() + "/text.log";
  const Started copy{
      w.start(VELMORA_GAME " --text-log " + log + " " + game.path() + " 2>" + w.runtime_folder() + "/game.log")};
  const Node window = await_window(w, [](const Node& n) { return n.width == 800 && n.height == 600; });
  ASSERT_EQ(window.width, 800) << read_text(w.runtime_folder() + "/game.log");
  ASSERT_EQ(window.height, 600);
  EXPECT_EQ(window.full_screen, 0);

  // The pointer away from the message window, then a click and Space.
  w.pointer("move " + std::to_string(window.x + 100) + " " + std::to_string(window.y + 100));
  EXPECT_EQ(await_picture(w, window, pages[0]), 0) << "the first page";
  // A click turns a page that waits, not one still being written.
  ASSERT_EQ(logged_line(log, 1), "あいう");
  w.pointer("press");
  w.pointer("release");
  EXPECT_EQ(await_picture(w, window, pages[1]), 0) << "after the click";
  ASSERT_EQ(logged_line(log, 2), "かきく");
  w.run("wtype -k space");
  EXPECT_EQ(await_picture(w, window, pages[2]), 0) << "after Space";

  // Alt+Enter: the window covers the output, whose mode stays; the picture
  // fills its width, 1280x960, with a black bar of 32 rows above and below.
  w.run("wtype -M alt -k Return -m alt");
  const Node full = await_window(w, [](const Node& n) { return n.full_screen == 1 && n.width == 1280; });
  EXPECT_EQ(full.full_screen, 1);
  EXPECT_EQ(full.x, 0);
  EXPECT_EQ(full.y, 0);
  EXPECT_EQ(full.width, 1280);
  EXPECT_EQ(full.height, 1024);
  const std::string outputs = w.run("swaymsg -t get_outputs");
  const size_t mode = outputs.find("\"current_mode\"");
  ASSERT_NE(mode, std::string::npos) << outputs;
  EXPECT_EQ(json_number(outputs, "width", mode), 1280);
  EXPECT_EQ(json_number(outputs, "height", mode), 1024);
  RgbImage screen;
  for (long long end = monotonic_ms() + patience_ms; monotonic_ms() < end; sleep_ms(100)) {
    screen = screenshot(w, Node{0, 0, 1280, 1024, 1});
    if (screen.height == 1024 && lit_in_row(screen, 32) > 0 && lit_in_row(screen, 0) == 0) break;
  }
  ASSERT_EQ(screen.width, 1280);
  ASSERT_EQ(screen.height, 1024);
  for (const int y : {0, 31, 992, 1023}) EXPECT_EQ(lit_in_row(screen, y), 0) << "row " << y << " is in a bar";
  for (const int y : {32, 512, 991}) EXPECT_EQ(lit_in_row(screen, y), 1280) << "row " << y << " is the picture's";

  // And back into the window.
  w.run("wtype -M alt -k Return -m alt");
  const Node back = await_window(w, [](const Node& n) { return n.full_screen == 0 && n.width == 800; });
  EXPECT_EQ(back.full_screen, 0);
  EXPECT_EQ(back.width, 800);
  EXPECT_EQ(back.height, 600);
#endif
}

// With no dialog program on the game's PATH, a save question and the close
// question are the game's own, drawn in its window: the mouse answers the
// first, the keys the second.
TEST(DesktopWayland, TheGamesQuestionsAreAskedAndAnsweredInItsWindow) {
#ifndef VELMORA_GAME
  GTEST_SKIP() << "velmora is not built";
#else
  WaylandSession w;
  if (!w.unavailable().empty()) GTEST_SKIP() << "no Wayland compositor to test on: " << w.unavailable();
#ifndef WAYLAND_POINTER
  GTEST_SKIP() << "no virtual pointer for the compositor: libwayland-client's headers were not found";
#endif
  ASSERT_TRUE(w.ok()) << "sway did not start:\n" << read_text(w.runtime_folder() + "/sway.log");

  GameFolder game;
  save_fixture_game(game, "#LOAD_BACK_CG 1 1\r\n#CG_COPY 0\r\nFirst, page.#A\r\n#WAIT 1000000;\r\n");
  const std::string slot = std::to_string(slot_x(5)) + " " + std::to_string(slot_y(5));
  const ReplayOutcome replay = run_replay(game,
                                          "move 10 10\nuntil message_waiting\nrun 20\nshot page.png\nkey esc\nrun 5\n"
                                          "shot menu.png\nclick 560 205\nrun 500\nshot opened.png\nmove " +
                                              slot + "\nrun 500\nshot slots.png\n");
  ASSERT_EQ(replay.exit_code, 0) << replay.error_output;
  RgbImage shots[4];
  const char* names[] = {"page", "menu", "opened", "slots"};
  for (int i = 0; i < 4; ++i) shots[i] = magick_read(replay.out_dir + "/" + names[i] + ".png");
  ASSERT_TRUE(w.player().take(game.path()));
  ASSERT_TRUE(w.add_input_devices()) << "the seat has no pointer and keyboard";

  // No dialog program on the PATH. In sanitizer builds: SDL's Wayland
  // backend leaves behind, as it quits, a keymap for each keyboard the seat
  // had and what a library it unloads held, none of it the game's.
  const std::string game_command =
      "env PATH=" + w.runtime_folder() + "/no-programs LSAN_OPTIONS=detect_leaks=0 " VELMORA_GAME " " + game.path();
  Started copy{w.start(game_command + " 2>" + w.runtime_folder() + "/game.log")};
  const Node window = await_window(w, [](const Node& n) { return n.width == 800 && n.height == 600; });
  ASSERT_EQ(window.width, 800) << read_text(w.runtime_folder() + "/game.log");
  auto point_at = [&](int cx, int cy) {
    w.pointer("move " + std::to_string(window.x + cx) + " " + std::to_string(window.y + cy));
  };
  auto click_at = [&](int cx, int cy) {
    point_at(cx, cy);
    w.pointer("press");
    w.pointer("release");
  };
  point_at(10, 10);
  ASSERT_EQ(await_picture(w, window, shots[0]), 0) << "the page";
  w.run("wtype -k Escape");
  ASSERT_EQ(await_picture(w, window, shots[1]), 0) << "the menu";
  click_at(560, 205);
  ASSERT_EQ(await_picture(w, window, shots[2]), 0) << "the save screen";
  point_at(slot_x(5), slot_y(5));
  ASSERT_EQ(await_picture(w, window, shots[3]), 0) << "the save screen, slot 5 lit";
  w.pointer("press");
  w.pointer("release");
  const RgbImage asked = await_box(area_capture(w, window), true);
  ASSERT_GT(pixels_in(asked, box_frame_colour), 1000) << "no box in the window";
  int yes_x, yes_y;
  focused_button(asked, &yes_x, &yes_y);
  ASSERT_GE(yes_x, 0) << "no button has the focus";
  EXPECT_FALSE(game.exists("SAVE05.kvo"));
  click_at(yes_x, yes_y);
  for (long long end = monotonic_ms() + patience_ms; monotonic_ms() < end && !game.exists("SAVE05.kvo");) sleep_ms(50);
  ASSERT_TRUE(game.exists("SAVE05.kvo")) << "Yes clicked, the slot is not written";
  EXPECT_EQ(pixels_in(await_box(area_capture(w, window), false), box_frame_colour), 0) << "the box stays";

  // A second copy, which has no window to ask in and no dialog program,
  // says why it ends on standard error.
  const std::string second_errors = w.runtime_folder() + "/second.log";
  Started second{w.start(game_command + " 2>" + second_errors)};
  EXPECT_EQ(await_exit(&second.pid), 0);
  EXPECT_NE(read_text(second_errors).find("他のみろてぃあ☆作品が実行中です。"), std::string::npos)
      << read_text(second_errors);

  // The compositor closes the window: the game asks in it, Return is Yes.
  w.run("swaymsg \"[title=velmora_avg_sys] kill\"");
  ASSERT_GT(pixels_in(await_box(area_capture(w, window), true), box_frame_colour), 1000)
      << "no close question in the window";
  w.run("wtype -k Return");
  EXPECT_EQ(await_exit(&copy.pid), 0);
  EXPECT_EQ(read_text(w.runtime_folder() + "/game.log").find("xkbcommon: ERROR"), std::string::npos)
      << read_text(w.runtime_folder() + "/game.log");
#endif
}
