// The game's real window on a private X server, driven as a player would
// drive it: xdotool for input, xwininfo/xprop for the window's state.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/box_pictures.h"
#include "support/fixture.h"
#include "support/pictures.h"
#include "support/save_fixture.h"
#include "support/xsession.h"

namespace {

const char title[] = "velmora_avg_sys";
const char quit_caption[] = "終了確認";
const char double_start_caption[] = "二重起動";

const char waiting_script[] = "#WAIT 1000000;\n";

std::string hex(unsigned long id) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%lx", id);
  return buffer;
}

// The integer after `key` in text, or -1.
long number_after(const std::string& text, const std::string& key) {
  const size_t at = text.find(key);
  return at == std::string::npos ? -1 : std::strtol(text.c_str() + at + key.size(), nullptr, 10);
}

struct Geometry {
  long x, y, width, height;
};

Geometry client_geometry(const XSession& x, unsigned long window) {
  const std::string info = x.run("xwininfo -id " + hex(window));
  return {number_after(info, "Absolute upper-left X:"), number_after(info, "Absolute upper-left Y:"),
          number_after(info, "Width:"), number_after(info, "Height:")};
}

// An 800x600 picture as raw RGB bytes.
std::string rgb_of_png(const XSession& x, const std::string& path) { return x.run("convert " + path + " rgb:-"); }
std::string rgb_of_window(const XSession& x, unsigned long window) {
  return x.run("xwd -silent -id " + hex(window) + " | convert xwd:- rgb:-");
}

long pixels_differing(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return -1;
  long n = 0;
  for (size_t i = 0; i + 2 < a.size(); i += 3) n += a.compare(i, 3, b, i, 3) != 0;
  return n;
}

// Waits for the window to show exactly `expected`; returns the number of
// pixels still differing (-1: sizes differ).
long await_picture(const XSession& x, unsigned long window, const std::string& expected) {
  long differing = -1;
  for (long long end = monotonic_ms() + patience_ms; monotonic_ms() < end; sleep_ms(100)) {
    differing = pixels_differing(rgb_of_window(x, window), expected);
    if (differing == 0) break;
  }
  return differing;
}

// Raw RGB bytes of a picture w x h as an image.
RgbImage image_of(const std::string& rgb, int w, int h) { return {w, h, std::vector<uint8_t>(rgb.begin(), rgb.end())}; }
std::string bytes_of(const RgbImage& image) { return std::string(image.rgb.begin(), image.rgb.end()); }

// What the 800x600 window shows now.
std::function<RgbImage()> window_capture(const XSession& x, unsigned long window) {
  return [&x, window]() { return image_of(rgb_of_window(x, window), 800, 600); };
}

// Pixels of a window brighter than 70 % grey (text on the dark boxes),
// waiting for the window to be drawn.
long bright_pixels(const XSession& x, unsigned long window) {
  long count = 0;
  for (long long end = monotonic_ms() + patience_ms; count == 0 && monotonic_ms() < end; sleep_ms(50))
    count = std::atol(x.run("xwd -silent -id " + hex(window) +
                            " | convert xwd:- -colorspace gray -threshold 70% -format '%[fx:round(mean*w*h)]' info:")
                          .c_str());
  return count;
}

// The window a box belongs to (WM_TRANSIENT_FOR), or 0 for none.
unsigned long owner_of(const XSession& x, unsigned long box) {
  const std::string owner = x.run("xprop -id " + hex(box) + " WM_TRANSIENT_FOR");
  const size_t at = owner.find("window id # ");
  return at == std::string::npos ? 0 : std::strtoul(owner.c_str() + at + 12, nullptr, 16);
}

// Where the pointer is once it has left `before` (xdotool's location line),
// or where it still is after a long wait.
std::string pointer_moved_from(const XSession& x, const std::string& before) {
  std::string at = x.run("xdotool getmouselocation");
  for (long long end = monotonic_ms() + patience_ms; at == before && monotonic_ms() < end; sleep_ms(20))
    at = x.run("xdotool getmouselocation");
  return at;
}

void press(const XSession& x, unsigned long window, const std::string& keys) {
  // The activation waits for the window manager; never for ever.
  x.run("timeout 20 xdotool windowactivate --sync " + hex(window) + " key " + keys);
}

// Moves the pointer to a screen position; xdotool returns once it is there
// (its wait for the pointer to leave where it was would not end if it is
// there already).
void move_pointer(const XSession& x, long screen_x, long screen_y) {
  const std::string to = std::to_string(screen_x) + " " + std::to_string(screen_y);
  x.run("eval $(xdotool getmouselocation --shell); [ \"$X $Y\" = \"" + to +
        "\" ] || timeout 20 xdotool mousemove --sync " + to);
}

// Whether the game still takes input: Right moves the pointer by 8.
bool answers_a_key(const XSession& x, unsigned long window) {
  const std::string before = x.run("xdotool getmouselocation");
  press(x, window, "Right");
  const std::string at = pointer_moved_from(x, before);
  return number_after(at, "x:") == number_after(before, "x:") + 8;
}

// The window's state, frame and client area, as xprop and xwininfo tell
// them.
std::string placement(const XSession& x, unsigned long window) {
  return x.run("xprop -id " + hex(window) + " _NET_WM_STATE _NET_FRAME_EXTENTS; xwininfo -id " + hex(window));
}

// Whether the placement shows the window centred on the desktop with its
// frame: outer left = (desktop - outer width) / 2, and so for the top.
bool centred_with_frame(const XSession& x, const std::string& placement) {
  const size_t extents = placement.find("_NET_FRAME_EXTENTS(CARDINAL) = ");
  long left, right, top, bottom;
  if (extents == std::string::npos ||
      std::sscanf(placement.c_str() + extents + 31, "%ld, %ld, %ld, %ld", &left, &right, &top, &bottom) != 4)
    return false;
  const Geometry client = {number_after(placement, "Absolute upper-left X:"),
                           number_after(placement, "Absolute upper-left Y:"), number_after(placement, "Width:"),
                           number_after(placement, "Height:")};
  return client.x - left == (x.width() - (client.width + left + right)) / 2 &&
         client.y - top == (x.height() - (client.height + top + bottom)) / 2;
}

}  // namespace

// A copy of a game on a fresh X server with a window manager; the game
// does nothing but wait unless a test says otherwise.
class DesktopWindow : public ::testing::Test {
 protected:
  explicit DesktopWindow(int desktop_width = 1280, int desktop_height = 1024, bool shared_memory = true)
      : x(true, desktop_width, desktop_height, shared_memory) {}
  // Writes the game's files.
  virtual void prepare() { game.script("s_00.kvo", waiting_script); }
  // The game's command line after its name.
  virtual std::vector<std::string> arguments() const { return {}; }
  // The title its window has.
  virtual std::string window_title() const { return title; }
  // The player's folders are the test's own, so that no run keeps anything
  // in the home folder.
  virtual std::vector<std::pair<std::string, std::string>> environment() const {
    // No program on the PATH: the game's boxes need no dialog program
    // (zenity, kdialog) of the desktop's.
    return {{"XDG_DATA_HOME", player.path() + "/data"},
            {"XDG_CONFIG_HOME", player.path() + "/config"},
            {"PATH", player.path() + "/no-programs"}};
  }

  void SetUp() override {
#ifndef VELMORA_GAME
    GTEST_SKIP() << "velmora is not built";
#endif
    ASSERT_TRUE(x.ok());
    prepare();
    std::vector<std::string> command_line = arguments();
    command_line.insert(command_line.end(), {"--text-log", player.path() + "/text.log"});
    copy = std::make_unique<GameProcess>(x, game, environment(), command_line);
    window = x.find_window(window_title(), patience_ms);
    ASSERT_NE(window, 0u);
    // Input goes where the window manager sends it: to the window it has
    // made active, which must be on the screen.
    ASSERT_TRUE(x.await_active(window, patience_ms)) << x.run("xprop -root _NET_ACTIVE_WINDOW");
    // The game centres its window right after showing it, with the frame
    // the window manager reports; a game that goes full screen may have
    // left the centre already.
    std::string state;
    bool placed = false;
    for (long long end = monotonic_ms() + patience_ms; !placed && monotonic_ms() < end;) {
      state = placement(x, window);
      placed = state.find("_NET_WM_STATE_FULLSCREEN") != std::string::npos || centred_with_frame(x, state);
      if (!placed) sleep_ms(20);
    }
    ASSERT_TRUE(placed) << "the window is not centred: " << state;
  }

  // The n-th line of the game's text log, once it is there.
  std::string logged(size_t n) const { return logged_line(player.path() + "/text.log", n); }

  // The window's state and client area once it covers the display, or
  // with `full` false once it is a window of 800x600 again (the window
  // manager may give the frame its size a little after the state); what
  // they are after a long wait.
  std::string await_full_screen(Geometry* client, bool full) {
    std::string state;
    for (long long end = monotonic_ms() + patience_ms; monotonic_ms() < end; sleep_ms(100)) {
      state = x.run("xprop -id " + hex(window) + " _NET_WM_STATE");
      *client = client_geometry(x, window);
      const bool covers =
          state.find("_NET_WM_STATE_FULLSCREEN") != std::string::npos && client->x == 0 && client->y == 0;
      if (covers == full && (full || (client->width == 800 && client->height == 600))) break;
    }
    return state;
  }

  XSession x;
  GameFolder game, player;
  std::unique_ptr<GameProcess> copy;
  unsigned long window = 0;
};

TEST_F(DesktopWindow, OpensTitledFixedAndCentred) {
  const Geometry client = client_geometry(x, window);
  EXPECT_EQ(client.width, 800);
  EXPECT_EQ(client.height, 600);
  // The window manager keeps it at that size: it asks for no other.
  const std::string hints = x.run("xprop -id " + hex(window) + " WM_NORMAL_HINTS");
  EXPECT_NE(hints.find("minimum size: 800 by 600"), std::string::npos) << hints;
  EXPECT_NE(hints.find("maximum size: 800 by 600"), std::string::npos) << hints;
  x.run("xdotool windowsize " + hex(window) + " 1000 700");
  ASSERT_TRUE(x.manager_caught_up());
  EXPECT_EQ(client_geometry(x, window).width, 800);

  const std::string placed = placement(x, window);
  EXPECT_EQ(placed.find("_NET_WM_STATE_FULLSCREEN"), std::string::npos) << placed;
  EXPECT_TRUE(centred_with_frame(x, placed)) << placed;

  const std::string icon = x.run("xprop -id " + hex(window) + " _NET_WM_ICON");
  EXPECT_NE(icon.find("Icon (32 x 32)"), std::string::npos);
  EXPECT_TRUE(copy->running());
}

// A game that names itself in game.ini (in CP932, as kvo build writes it)
// has that name on its window, in the window system's UTF-8.
class DesktopNamedGame : public DesktopWindow {
 protected:
  void prepare() override {
    DesktopWindow::prepare();
    game.file("game.ini", "title=" + cp932(name) + "\r\nicon=icon.png\r\n");
  }
  std::string window_title() const override { return name; }
  const std::string name = "星の庭 Garden";
};

TEST_F(DesktopNamedGame, TheWindowHasTheGamesName) {
  const std::string names = x.run("xprop -id " + hex(window) + " WM_NAME _NET_WM_NAME");
  // The old property holds the same bytes, typed as Latin-1 text by SDL:
  // only its ASCII reads the same.
  EXPECT_EQ(names.find("WM_NAME(STRING) = \""), 0u) << names;
  EXPECT_NE(names.find(" Garden\"\n_NET_WM_NAME"), std::string::npos) << names;
  EXPECT_NE(names.find("_NET_WM_NAME(UTF8_STRING) = \"" + name + "\""), std::string::npos) << names;
  EXPECT_TRUE(copy->running());
}

TEST_F(DesktopWindow, CloseRequestAsksNoGoesOnYesEnds) {
  // The shutdown sequence removes the temporary music file.
  game.file("play.mp3", "not music");
  const std::string before = rgb_of_window(x, window);
  // Alt+F4: the window manager asks the window to close. The question is
  // drawn in the window, which the game's box alone shows.
  press(x, window, "alt+F4");
  EXPECT_GT(pixels_in(await_box(window_capture(x, window), true), box_frame_colour), 1000) << "no box in the window";
  EXPECT_EQ(x.find_window(quit_caption, 0), 0u);
  press(x, window, "Escape");
  EXPECT_EQ(pixels_differing(bytes_of(await_box(window_capture(x, window), false)), before), 0)
      << "the picture under the box is back";
  // The game goes on after No: it takes the next key.
  EXPECT_TRUE(answers_a_key(x, window));
  EXPECT_TRUE(copy->running());
  EXPECT_EQ(x.find_window(title, 0), window);
  EXPECT_TRUE(game.exists("play.mp3"));

  // Asked again, the box is drawn again after the window was hidden, the
  // window's close is as Esc, and then Return is Yes.
  press(x, window, "alt+F4");
  ASSERT_GT(pixels_in(await_box(window_capture(x, window), true), box_frame_colour), 1000);
  x.run("timeout 20 xdotool windowminimize --sync " + hex(window));
  x.run("timeout 20 xdotool windowactivate --sync " + hex(window));
  EXPECT_GT(pixels_in(await_box(window_capture(x, window), true), box_frame_colour), 1000) << "the box after a repaint";
  press(x, window, "alt+F4");
  ASSERT_EQ(pixels_in(await_box(window_capture(x, window), false), box_frame_colour), 0);
  EXPECT_TRUE(copy->running());
  press(x, window, "alt+F4");
  ASSERT_GT(pixels_in(await_box(window_capture(x, window), true), box_frame_colour), 1000);
  press(x, window, "Return");
  EXPECT_EQ(copy->wait_exit(patience_ms), 0);
  EXPECT_TRUE(x.window_gone(title, patience_ms));
  EXPECT_FALSE(game.exists("play.mp3"));
}

TEST_F(DesktopWindow, SecondCopyIsTurnedAwayWhileTheFirstRuns) {
  GameProcess& first = *copy;

  GameProcess second(x, game);
  const unsigned long box = x.find_window(double_start_caption, patience_ms);
  ASSERT_NE(box, 0u);
  EXPECT_GT(bright_pixels(x, box), 100) << "the box's text is not drawn";
  EXPECT_EQ(owner_of(x, box), 0u);
  press(x, box, "Return");
  EXPECT_EQ(second.wait_exit(patience_ms), 0);
  EXPECT_TRUE(first.running());
  EXPECT_EQ(x.find_window(title, 0), window);

  // Ended from outside, without a question, the first copy leaves no
  // trace: the next one starts normally.
  ASSERT_TRUE(first.ended_by(SIGTERM, patience_ms));
  ASSERT_TRUE(x.window_gone(title, patience_ms));
  GameProcess third(x, game);
  EXPECT_NE(x.find_window(title, patience_ms), 0u);
  EXPECT_TRUE(x.window_gone(double_start_caption, 0));
  EXPECT_TRUE(third.running());
}

TEST_F(DesktopWindow, EndedWhileAskingLeavesNoBoxAndNoGuard) {
  press(x, window, "alt+F4");
  ASSERT_GT(pixels_in(await_box(window_capture(x, window), true), box_frame_colour), 1000);
  copy->kill_hard();
  EXPECT_TRUE(x.window_gone(title, patience_ms));
  GameProcess next(x, game);
  EXPECT_NE(x.find_window(title, patience_ms), 0u);
  EXPECT_TRUE(x.window_gone(double_start_caption, 0));
}

TEST_F(DesktopWindow, ArrowKeysMoveThePointer) {
  const Geometry client = client_geometry(x, window);
  // Each key goes on from where the one before left the pointer: the game
  // puts the pointer back where it holds it to be when a key comes up, so
  // a move of the test's own between the keys could be undone.
  move_pointer(x, client.x + 300, client.y + 200);
  long at_x = client.x + 300, at_y = client.y + 200;
  struct Case {
    const char* key;
    long dx, dy;
  };
  for (const Case& c : {Case{"Right", 8, 0}, Case{"Down", 0, 8}, Case{"Left", -8, 0}, Case{"Up", 0, -8}}) {
    const std::string before = x.run("xdotool getmouselocation");
    ASSERT_EQ(number_after(before, "x:"), at_x) << before;
    ASSERT_EQ(number_after(before, "y:"), at_y) << before;
    press(x, window, c.key);
    const std::string at = pointer_moved_from(x, before);
    at_x += c.dx;
    at_y += c.dy;
    EXPECT_EQ(number_after(at, "x:"), at_x) << c.key << ": " << at;
    EXPECT_EQ(number_after(at, "y:"), at_y) << c.key << ": " << at;
  }
}

// Before the game draws anything the window is black, though it is sent no
// frame until the game's first: the window system fills it.
TEST_F(DesktopWindow, IsBlackBeforeTheGameDrawsAnything) {
  const std::string black(static_cast<size_t>(800 * 600 * 3), '\0');
  EXPECT_EQ(await_picture(x, window, black), 0);
  // Covered by a box and uncovered again, it is black again.
  press(x, window, "alt+F4");
  ASSERT_GT(pixels_in(await_box(window_capture(x, window), true), box_frame_colour), 1000);
  press(x, window, "Escape");
  EXPECT_EQ(await_picture(x, window, black), 0);
}

// A background brought in by a wipe, then three pages, each waiting for a
// click.
class DesktopPages : public DesktopWindow {
 protected:
  explicit DesktopPages(int width = 1280, int height = 1024, bool shared_memory = true)
      : DesktopWindow(width, height, shared_memory) {}
  void prepare() override {
    const std::string picture = game.path() + "/back.png";
    ASSERT_TRUE(magick("-size 800x600 gradient:#ff8000-#0040c0 " + picture));
    write_archive(game, 11, {{1, game.read("back.png"), "back.png"}});
    game.script("s_00.kvo", "#LOAD_BACK_CG 1 0\n#CG_COPY 10\nあいう#A\nかきく#A\nさしす#A\n#WAIT 1000000;\n");
  }

  // The window shows each page as the replay does, glyph by glyph sent to
  // the server, after a repaint too.
  void shows_what_the_replay_shows();
};

void DesktopPages::shows_what_the_replay_shows() {
  const ReplayOutcome replay = run_replay(game,
                                          "move 100 100\nuntil message_waiting\nshot 1.png\n"
                                          "click 100 100\nuntil message_waiting\nshot 2.png\n"
                                          "key space\nuntil message_waiting\nshot 3.png\n");
  ASSERT_EQ(replay.exit_code, 0) << replay.error_output;
  std::string pages[3];
  for (int i = 0; i < 3; ++i) {
    pages[i] = rgb_of_png(x, replay.out_dir + "/" + std::to_string(i + 1) + ".png");
    ASSERT_EQ(pages[i].size(), 800u * 600u * 3u);
  }
  ASSERT_GT(pixels_differing(pages[0], std::string(pages[0].size(), '\0')), 400000) << "no background";
  ASSERT_GT(pixels_differing(pages[0], pages[1]), 100);
  ASSERT_GT(pixels_differing(pages[1], pages[2]), 100);

  const Geometry client = client_geometry(x, window);
  move_pointer(x, client.x + 100, client.y + 100);
  EXPECT_EQ(await_picture(x, window, pages[0]), 0) << "first page";
  // Hidden and shown again, the window is painted afresh.
  x.run("timeout 20 xdotool windowminimize --sync " + hex(window));
  x.run("timeout 20 xdotool windowactivate --sync " + hex(window));
  EXPECT_EQ(await_picture(x, window, pages[0]), 0) << "after a repaint";
  // A click turns a page that waits; one while the page is still being
  // written is the game's to ignore.
  ASSERT_EQ(logged(1), "あいう");
  x.run("xdotool click 1");
  EXPECT_EQ(await_picture(x, window, pages[1]), 0) << "after the click";
  ASSERT_EQ(logged(2), "かきく");
  press(x, window, "space");
  EXPECT_EQ(await_picture(x, window, pages[2]), 0) << "after Space";
}

TEST_F(DesktopPages, ShowsWhatTheReplayShowsAndTurnsPagesOnClickAndSpace) { shows_what_the_replay_shows(); }

namespace {

// The modes (as /proc/sysvipc/shm gives them, octal, SHM_DEST 01000 among
// them) of the shared-memory segments that process `pid` made.
std::vector<int> segments_made_by(pid_t pid) {
  std::vector<int> modes;
  FILE* table = std::fopen("/proc/sysvipc/shm", "r");
  if (!table) return modes;
  char line[512];
  std::fgets(line, sizeof line, table);  // the heading
  long key, id, size;
  int mode, creator;
  while (std::fgets(line, sizeof line, table))
    if (std::sscanf(line, "%ld %ld %o %ld %d", &key, &id, &mode, &size, &creator) == 5 && creator == pid)
      modes.push_back(mode);
  std::fclose(table);
  return modes;
}

}  // namespace

// Once the game has drawn, its only segment is the one it shares with the
// server: the user's alone, and marked to go with the last process that
// maps it. Without sharing (VELMORA_X11_SHM=0) it makes none: its pixels
// go in the requests, never through a segment of SDL's that anyone may map.
TEST_F(DesktopPages, TheOnlySegmentIsTheGamesOwnMarkedForRemoval) {
  ASSERT_EQ(logged(1), "あいう");
  const char* switch_value = std::getenv("VELMORA_X11_SHM");
  const bool sharing = !(switch_value && std::strcmp(switch_value, "0") == 0);
  const std::vector<int> modes = segments_made_by(copy->pid());
  if (!sharing) {
    EXPECT_TRUE(modes.empty()) << "a segment of mode " << std::oct << modes[0];
    return;
  }
  ASSERT_EQ(modes.size(), 1u);
  EXPECT_EQ(modes[0] & 0777, 0600);
  EXPECT_NE(modes[0] & 01000, 0) << "the segment is not marked for removal";
}

// A server that shares no memory with the game gets its pixels all the same.
class DesktopPagesWithoutSharedMemory : public DesktopPages {
 protected:
  DesktopPagesWithoutSharedMemory() : DesktopPages(1280, 1024, false) {}
};

TEST_F(DesktopPagesWithoutSharedMemory, ShowsWhatTheReplayShows) { shows_what_the_replay_shows(); }

// Pages over a background up to two choices; Ctrl held skips even the
// pages not read, and screenshots go to the pictures folder that
// user-dirs.dirs names.
class DesktopPlayerKeys : public DesktopPages {
 protected:
  void prepare() override {
    DesktopPages::prepare();
    game.script("s_00.kvo",
                "#LOAD_BACK_CG 1 0\n#CG_COPY 10\nあいう#A\nかきく#A\n{#SELECT 2\nみぎ\nひだり\n/\n/\n}\n"
                "#WAIT 1000000;\n");
    std::filesystem::create_directories(player.path() + "/config");
    player.file("config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/pictures\"\n");
  }
  std::vector<std::string> arguments() const override { return {"--skip-unread"}; }
  // The pictures folder lies inside the home folder, as it must.
  std::vector<std::pair<std::string, std::string>> environment() const override {
    auto variables = DesktopPages::environment();
    variables.emplace_back("HOME", player.path());
    return variables;
  }
};

TEST_F(DesktopPlayerKeys, CtrlHeldSkipsToTheChoicesAndSSavesTheWindowsPicture) {
  const ReplayOutcome replay = run_replay(game,
                                          "move 100 100\nuntil message_waiting\nshot page.png\npress ctrl\n"
                                          "until choice_waiting\nrelease ctrl\nrun 100\nshot choices.png\n",
                                          "--skip-unread");
  ASSERT_EQ(replay.exit_code, 0) << replay.error_output;
  const std::string page = rgb_of_png(x, replay.out_dir + "/page.png"),
                    choices = rgb_of_png(x, replay.out_dir + "/choices.png");
  ASSERT_GT(pixels_differing(page, choices), 100);

  const Geometry client = client_geometry(x, window);
  move_pointer(x, client.x + 100, client.y + 100);
  ASSERT_EQ(await_picture(x, window, page), 0) << "first page";
  ASSERT_EQ(logged(1), "あいう");
  x.run("timeout 20 xdotool windowactivate --sync " + hex(window) + " keydown ctrl");
  EXPECT_EQ(await_picture(x, window, choices), 0) << "Ctrl held";
  // The skipped page and the choices, a line each.
  EXPECT_EQ(logged(2), "かきく");
  ASSERT_EQ(logged(3), "みぎ / ひだり");
  x.run("timeout 20 xdotool windowactivate --sync " + hex(window) + " keyup ctrl");
  press(x, window, "s");
  std::string shot;
  for (long long end = monotonic_ms() + patience_ms; shot.empty() && monotonic_ms() < end; sleep_ms(100)) {
    if (!std::filesystem::is_directory(player.path() + "/pictures/velmora")) continue;
    for (const auto& entry : std::filesystem::directory_iterator(player.path() + "/pictures/velmora"))
      if (entry.path().extension() == ".png") shot = entry.path().string();
  }
  ASSERT_FALSE(shot.empty()) << "no screenshot";
  EXPECT_EQ(pixels_differing(rgb_of_png(x, shot), choices), 0);
}

// A termination signal (a log-out, `kill`) ends the game as a confirmed
// quit does: at a waiting page without the question, and while a question
// is up by taking it away as Esc would. Either way it needs no answer (no
// input is given, and the exit is a clean one), the settings and the pages
// read are written, and the music piece goes.
class DesktopTermination : public DesktopPlayerKeys, public ::testing::WithParamInterface<bool> {};

TEST_P(DesktopTermination, QuitsWithoutAnAnswerAndKeepsThePlayersFiles) {
  const bool asking = GetParam();
  game.file("play.mp3", "not music");
  ASSERT_EQ(logged(1), "あいう");
  ASSERT_FALSE(game.exists("SYS.kvo"));
  if (asking) {
    press(x, window, "alt+F4");
    ASSERT_GT(pixels_in(await_box(window_capture(x, window), true), box_frame_colour), 1000) << "no box in the window";
  }
  ASSERT_EQ(kill(copy->pid(), SIGTERM), 0);
  EXPECT_EQ(copy->wait_exit(patience_ms), 0) << "no clean exit without an answer";
  EXPECT_TRUE(x.window_gone(title, patience_ms));
  EXPECT_TRUE(game.exists("SYS.kvo"));
  EXPECT_FALSE(game.exists("play.mp3"));
  std::string pages_read;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(player.path() + "/data"))
    if (entry.path().filename() == "read_pages.txt")
      pages_read = player.read(entry.path().lexically_relative(player.path()).string());
  EXPECT_EQ(std::count(pages_read.begin(), pages_read.end(), '\n'), 1) << "the page read is not kept";
}

INSTANTIATE_TEST_SUITE_P(DesktopPlayerKeys, DesktopTermination, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "WhileAQuestionIsUp" : "AtAWaitingPage");
                         });

// H shows the scene without the message window and a click brings the page
// back as it was; A's auto mode then turns it with no click.
TEST_F(DesktopPlayerKeys, HHidesTheWindowAClickBringsItBackAndAutoTurnsThePage) {
  const ReplayOutcome replay =
      run_replay(game,
                 "move 100 100\nuntil message_waiting\nshot page.png\nkey h\nrun 20\nshot hidden.png\n"
                 "click 100 100\nrun 20\nkey a\nuntil text_printing 5000\nuntil message_waiting\nshot next.png\n");
  ASSERT_EQ(replay.exit_code, 0) << replay.error_output;
  const std::string page = rgb_of_png(x, replay.out_dir + "/page.png"),
                    hidden = rgb_of_png(x, replay.out_dir + "/hidden.png"),
                    next = rgb_of_png(x, replay.out_dir + "/next.png");
  ASSERT_GT(pixels_differing(page, hidden), 100);
  ASSERT_GT(pixels_differing(page, next), 100);

  const Geometry client = client_geometry(x, window);
  move_pointer(x, client.x + 100, client.y + 100);
  ASSERT_EQ(await_picture(x, window, page), 0) << "first page";
  ASSERT_EQ(logged(1), "あいう");
  press(x, window, "h");
  EXPECT_EQ(await_picture(x, window, hidden), 0) << "H";
  x.run("xdotool click 1");
  EXPECT_EQ(await_picture(x, window, page), 0) << "the click after H";
  press(x, window, "a");
  EXPECT_EQ(await_picture(x, window, next), 0) << "the auto mode";
}

// The preferences screen in the real window: P opens it as the replay
// draws it, a change reaches the file in the player's configuration folder
// at once, and a fresh start of the game reads it back.
class DesktopPreferences : public DesktopPages {};

TEST_F(DesktopPreferences, POpensTheScreenAChangeIsWrittenAndAFreshStartReadsItBack) {
  GameFolder kept;
  const std::string option = "--preferences " + kept.path() + "/preferences.ini";
  const ReplayOutcome replay = run_replay(game,
                                          "move 100 100\nuntil message_waiting\nshot page.png\nkey p\nshot open.png\n"
                                          "key down\nkey down\nkey down\nkey down\nkey left\nshot changed.png\n",
                                          option);
  ASSERT_EQ(replay.exit_code, 0) << replay.error_output;
  const ReplayOutcome fresh_replay =
      run_replay(game, "move 100 100\nuntil message_waiting\nkey p\nshot fresh.png\n", option);
  ASSERT_EQ(fresh_replay.exit_code, 0) << fresh_replay.error_output;
  const std::string page = rgb_of_png(x, replay.out_dir + "/page.png"),
                    open = rgb_of_png(x, replay.out_dir + "/open.png"),
                    changed = rgb_of_png(x, replay.out_dir + "/changed.png"),
                    fresh = rgb_of_png(x, fresh_replay.out_dir + "/fresh.png");
  ASSERT_GT(pixels_differing(page, open), 100000) << "no screen";
  ASSERT_GT(pixels_differing(open, changed), 100) << "nothing changed";
  ASSERT_GT(pixels_differing(changed, fresh), 100) << "the focus is not where it starts";

  Geometry client = client_geometry(x, window);
  move_pointer(x, client.x + 100, client.y + 100);
  ASSERT_EQ(await_picture(x, window, page), 0) << "first page";
  press(x, window, "p");
  EXPECT_EQ(await_picture(x, window, open), 0) << "P";
  press(x, window, "Down Down Down Down Left");
  EXPECT_EQ(await_picture(x, window, changed), 0) << "the music one step down";
  const std::string file = player.path() + "/config/velmora/preferences.ini";
  std::string text;
  for (long long end = monotonic_ms() + patience_ms; monotonic_ms() < end; sleep_ms(50)) {
    text = slurp(file);
    if (text.find("music_volume = 90") != std::string::npos) break;
  }
  EXPECT_NE(text.find("music_volume = 90\n"), std::string::npos) << text;
  press(x, window, "Escape");
  EXPECT_EQ(await_picture(x, window, page), 0) << "closed";

  ASSERT_TRUE(copy->ended_by(SIGTERM, patience_ms));
  ASSERT_TRUE(x.window_gone(title, patience_ms));
  copy = std::make_unique<GameProcess>(x, game, environment());
  window = x.find_window(title, patience_ms);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(x.await_active(window, patience_ms));
  client = client_geometry(x, window);
  move_pointer(x, client.x + 100, client.y + 100);
  ASSERT_EQ(await_picture(x, window, page), 0) << "first page of the fresh start";
  press(x, window, "p");
  EXPECT_EQ(await_picture(x, window, fresh), 0) << "the music's value read back";
}

// Rollback and the quick slot in the real window: Backspace brings the
// page before back as the replay shows it, Q saves that moment, and L,
// once its question is answered, brings it back from a later page. The
// pages stand with the message window's frame, as a load shows them.
class DesktopRollback : public DesktopPages {
 protected:
  void prepare() override {
    DesktopPages::prepare();
    game.script("s_00.kvo", "#LOAD_BACK_CG 1 1\n#CG_COPY 10\nあいう#A\nかきく#A\nさしす#A\n#WAIT 1000000;\n");
  }
};

TEST_F(DesktopRollback, BackspaceGoesBackAPageAndLLoadsWhatQSaved) {
  const ReplayOutcome replay = run_replay(game,
                                          "move 100 100\nuntil message_waiting\nclick 100 100\n"
                                          "until message_waiting\nshot second.png\nkey space\nuntil message_waiting\n"
                                          "shot third.png\nkey backspace\nrun 20\nshot back.png\nkey q\nrun 20\n"
                                          "key space\nuntil message_waiting\nanswer yes\nkey l\nrun 20\n"
                                          "shot loaded.png\n");
  ASSERT_EQ(replay.exit_code, 0) << replay.error_output;
  const std::string second = rgb_of_png(x, replay.out_dir + "/second.png"),
                    third = rgb_of_png(x, replay.out_dir + "/third.png"),
                    back = rgb_of_png(x, replay.out_dir + "/back.png"),
                    loaded = rgb_of_png(x, replay.out_dir + "/loaded.png");
  ASSERT_GT(pixels_differing(second, third), 100);
  ASSERT_EQ(pixels_differing(second, back), 0) << "the replay did not go back to the second page";
  ASSERT_EQ(pixels_differing(back, loaded), 0) << "the replay's quick load";

  const Geometry client = client_geometry(x, window);
  move_pointer(x, client.x + 100, client.y + 100);
  ASSERT_EQ(logged(1), "あいう");
  x.run("xdotool click 1");
  ASSERT_EQ(await_picture(x, window, second), 0) << "the second page";
  press(x, window, "space");
  ASSERT_EQ(await_picture(x, window, third), 0) << "the third page";
  press(x, window, "BackSpace");
  EXPECT_EQ(await_picture(x, window, back), 0) << "Backspace";
  press(x, window, "q");
  for (long long end = monotonic_ms() + patience_ms; monotonic_ms() < end && !game.exists("QSAVE.kvo");) sleep_ms(20);
  ASSERT_TRUE(game.exists("QSAVE.kvo")) << "Q saved nothing";
  press(x, window, "space");
  ASSERT_EQ(await_picture(x, window, third), 0) << "the third page again";
  press(x, window, "l");
  ASSERT_GT(pixels_in(await_box(window_capture(x, window), true), box_frame_colour), 1000) << "L asked nothing";
  press(x, window, "Return");
  EXPECT_EQ(await_picture(x, window, loaded), 0) << "L";
}

// A game that switches to full screen after a moment, then shows a page.
class DesktopFullScreen : public DesktopWindow {
 protected:
  explicit DesktopFullScreen(int width, int height) : DesktopWindow(width, height) {}
  void prepare() override { game.script("s_00.kvo", "#WAIT 300;\n#WINDOW_FULL\nあ#A\n#WAIT 1000000;\n"); }
};

// The display offers 800x600: the window covers it.
class DesktopFullScreenOffered : public DesktopFullScreen {
 protected:
  DesktopFullScreenOffered() : DesktopFullScreen(800, 600) {}
};

// It does not, and the game may only switch the display: nothing changes.
class DesktopFullScreenModeOnly : public DesktopFullScreen {
 protected:
  DesktopFullScreenModeOnly() : DesktopFullScreen(1280, 1024) {}
  std::vector<std::string> arguments() const override { return {"--full-screen=mode"}; }
};

TEST_F(DesktopFullScreenOffered, CoversTheDisplayAndEndsNormally) {
  Geometry client;
  const std::string state = await_full_screen(&client, true);
  EXPECT_NE(state.find("_NET_WM_STATE_FULLSCREEN"), std::string::npos) << state;
  EXPECT_EQ(client.x, 0);
  EXPECT_EQ(client.y, 0);
  EXPECT_EQ(client.width, 800);
  EXPECT_EQ(client.height, 600);

  // Alt+Return leaves it; the window has its frame again.
  press(x, window, "alt+Return");
  EXPECT_EQ(await_full_screen(&client, false).find("_NET_WM_STATE_FULLSCREEN"), std::string::npos);
  EXPECT_GT(number_after(x.run("xprop -id " + hex(window) + " _NET_FRAME_EXTENTS"), "= "), 0);

  press(x, window, "alt+F4");
  ASSERT_GT(pixels_in(await_box(window_capture(x, window), true), box_frame_colour), 1000);
  press(x, window, "Return");
  EXPECT_EQ(copy->wait_exit(patience_ms), 0);
}

TEST_F(DesktopFullScreenModeOnly, LeavesTheWindowAsItWas) {
  const Geometry before = client_geometry(x, window);
  // The game is past the switch once the page after it is there, and the
  // window manager past whatever the game asked of it before.
  ASSERT_EQ(logged(1), "あ");
  ASSERT_TRUE(x.manager_caught_up());
  const std::string state = x.run("xprop -id " + hex(window) + " _NET_WM_STATE");
  const Geometry client = client_geometry(x, window);
  EXPECT_EQ(state.find("_NET_WM_STATE_FULLSCREEN"), std::string::npos) << state;
  EXPECT_EQ(client.x, before.x);
  EXPECT_EQ(client.y, before.y);
  EXPECT_EQ(client.width, 800);
  EXPECT_TRUE(copy->running());
}

// A page waiting over a background, with the menu's and the configuration
// screen's pictures.
class DesktopMenu : public DesktopWindow {
 protected:
  explicit DesktopMenu(int width = 1280, int height = 1024) : DesktopWindow(width, height) {}
  void prepare() override {
    std::vector<ArchiveInput> pictures;
    for (int key = 1; key <= 12; ++key)
      pictures.push_back({key, flat_bmp(800, 600, static_cast<uint8_t>(key * 20), 90, 160), "picture"});
    write_archive(game, 14, pictures);
    const std::string picture = game.path() + "/back.png";
    ASSERT_TRUE(magick("-size 800x600 gradient:#ff8000-#0040c0 " + picture));
    write_archive(game, 11, {{1, game.read("back.png"), "back.png"}});
    game.script("s_00.kvo", "#LOAD_BACK_CG 1 1\n#CG_COPY 0\nあいう#A\n#WAIT 1000000;\n");
  }
  // Moves the pointer to a client position.
  void point_at(int cx, int cy) {
    const Geometry client = client_geometry(x, window);
    move_pointer(x, client.x + cx, client.y + cy);
  }
  void click_at(int cx, int cy) {
    point_at(cx, cy);
    x.run("xdotool click 1");
  }
};

// The same on a display that offers 800x600, where the window with its
// frame does not fit.
class DesktopMenuFullScreenOffered : public DesktopMenu {
 protected:
  DesktopMenuFullScreenOffered() : DesktopMenu(800, 600) {}
};

TEST_F(DesktopMenu, RightClickOpensTheMenuAndEscClosesIt) {
  const ReplayOutcome replay =
      run_replay(game, "move 10 10\nuntil message_waiting\nshot page.png\nrclick 10 10\nrun 5\nshot menu.png\n");
  ASSERT_EQ(replay.exit_code, 0) << replay.error_output;
  const std::string page = rgb_of_png(x, replay.out_dir + "/page.png"),
                    menu = rgb_of_png(x, replay.out_dir + "/menu.png");
  ASSERT_GT(pixels_differing(page, menu), 100000);

  point_at(10, 10);
  ASSERT_EQ(await_picture(x, window, page), 0) << "the page";
  ASSERT_EQ(logged(1), "あいう");
  for (int round = 0; round < 2; ++round) {
    x.run("xdotool click 3");
    EXPECT_EQ(await_picture(x, window, menu), 0) << "the menu after a right click";
    press(x, window, "Escape");
    EXPECT_EQ(await_picture(x, window, page), 0) << "the page after Esc";
  }
}

// A page over a background with the save and load screens' pictures.
class DesktopSaves : public DesktopMenu {
 protected:
  void prepare() override {
    save_fixture_game(game, "#LOAD_BACK_CG 1 1\r\n#CG_COPY 0\r\nFirst, page.#A\r\nNext.#A\r\n#WAIT 1000000;\r\n");
  }
};

TEST_F(DesktopSaves, ASlotIsSavedAfterTheRealQuestionAndTheGameGoesOn) {
  const std::string slot = std::to_string(slot_x(5)) + " " + std::to_string(slot_y(5));
  const ReplayOutcome replay = run_replay(game,
                                          "move 10 10\nuntil message_waiting\nrun 20\nshot page.png\n"
                                          "rclick 10 10\nrun 5\nshot menu.png\nclick 560 205\nrun 500\n"
                                          "shot opened.png\nmove " +
                                              slot + "\nrun 500\nshot slots.png\n");
  ASSERT_EQ(replay.exit_code, 0) << replay.error_output;
  const std::string page = rgb_of_png(x, replay.out_dir + "/page.png"),
                    slots = rgb_of_png(x, replay.out_dir + "/slots.png");
  ASSERT_GT(pixels_differing(page, slots), 100000);

  point_at(10, 10);
  ASSERT_EQ(await_picture(x, window, page), 0) << "the page";
  ASSERT_EQ(logged(1), "First, page.");
  x.run("xdotool click 3");
  EXPECT_EQ(await_picture(x, window, rgb_of_png(x, replay.out_dir + "/menu.png")), 0) << "the menu";
  // The labels are drawn over what is there, so a label lit and then grey
  // again keeps a trace: the pointer stays on the button's slot (7) until
  // the screen shows what the replay's did there.
  click_at(560, 205);
  EXPECT_EQ(await_picture(x, window, rgb_of_png(x, replay.out_dir + "/opened.png")), 0) << "the save screen opened";
  point_at(slot_x(5), slot_y(5));
  EXPECT_EQ(await_picture(x, window, slots), 0) << "the save screen, slot 5 lit";
  x.run("xdotool click 1");
  // The question in the window, Yes (the focused button) clicked.
  const RgbImage asked = await_box(window_capture(x, window), true);
  ASSERT_GT(pixels_in(asked, box_frame_colour), 1000) << "no box in the window";
  int yes_x, yes_y;
  focused_button(asked, &yes_x, &yes_y);
  ASSERT_GE(yes_x, 0) << "no button has the focus";
  EXPECT_FALSE(game.exists("SAVE05.kvo"));
  click_at(yes_x, yes_y);
  for (long long end = monotonic_ms() + patience_ms; monotonic_ms() < end && !game.exists("SAVE05.kvo");) sleep_ms(50);
  ASSERT_TRUE(game.exists("SAVE05.kvo"));
  point_at(10, 10);
  EXPECT_EQ(await_picture(x, window, page), 0) << "the page again";
  ASSERT_TRUE(game.exists("SAVE05.kvo"));
  bool complete = false;
  const std::string json = dump_save(game.read("SAVE05.kvo"), &complete);
  EXPECT_TRUE(complete) << json;
  EXPECT_EQ(json_text(json, "page_text"), "First, page.");
  EXPECT_EQ(json_number(json, "resume_state"), 1);
}

TEST_F(DesktopMenuFullScreenOffered, TheConfigurationSwitchesToFullScreenAndBack) {
  const ReplayOutcome replay = run_replay(game,
                                          "move 10 10\nuntil message_waiting\nshot page.png\nrclick 10 10\nrun 5\n"
                                          "shot menu.png\nclick 628 304\nrun 5\nshot config.png\n");
  ASSERT_EQ(replay.exit_code, 0) << replay.error_output;
  // The window does not fit this display with its frame, so each screen is
  // recognised by one pixel of it, read off the display.
  auto await_screen = [&](const std::string& shot) {
    const std::string expected = rgb_of_png(x, replay.out_dir + "/" + shot).substr((20 * 800 + 20) * 3, 3);
    std::string seen;
    for (long long end = monotonic_ms() + patience_ms; monotonic_ms() < end && seen != expected; sleep_ms(100)) {
      const Geometry client = client_geometry(x, window);
      seen = x.run("xwd -silent -root | convert xwd:- -crop 1x1+" + std::to_string(client.x + 20) + "+" +
                   std::to_string(client.y + 20) + " -depth 8 rgb:-");
    }
    return seen == expected;
  };
  point_at(10, 10);
  ASSERT_TRUE(await_screen("page.png"));
  ASSERT_EQ(logged(1), "あいう");
  x.run("xdotool click 3");
  ASSERT_TRUE(await_screen("menu.png"));
  click_at(628, 304);
  ASSERT_TRUE(await_screen("config.png"));
  click_at(400, 203);  // full screen
  Geometry client;
  std::string state = await_full_screen(&client, true);
  EXPECT_NE(state.find("_NET_WM_STATE_FULLSCREEN"), std::string::npos) << state;
  EXPECT_EQ(client.x, 0);
  EXPECT_EQ(client.y, 0);
  EXPECT_EQ(client.width, 800);
  EXPECT_EQ(client.height, 600);
  EXPECT_TRUE(await_screen("config.png"));
  click_at(560, 203);  // window
  state = await_full_screen(&client, false);
  EXPECT_EQ(state.find("_NET_WM_STATE_FULLSCREEN"), std::string::npos) << state;
  EXPECT_EQ(client.width, 800);
  EXPECT_EQ(client.height, 600);
  EXPECT_TRUE(copy->running());
}

// Anyone may bind the abstract socket name the guard used to be; that no
// longer keeps the game from starting.
TEST_F(DesktopWindow, TheOldSocketNameHeldElsewhereDoesNotBlockTheGame) {
  ASSERT_TRUE(copy->ended_by(SIGTERM, patience_ms));
  ASSERT_TRUE(x.window_gone(title, patience_ms));
  const int squatter = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(squatter, 0);
  const std::string name = std::string(title) + "@" + x.display();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  ASSERT_EQ(bind(squatter, reinterpret_cast<sockaddr*>(&address), size), 0);
  GameProcess next(x, game);
  EXPECT_NE(x.find_window(title, patience_ms), 0u);
  EXPECT_TRUE(x.window_gone(double_start_caption, 0));
  EXPECT_TRUE(next.running());
  close(squatter);
}

// The guard is a lock on a file of the user's alone in the runtime
// directory, named for the display and held while the game runs. A runtime
// directory others may write to is not used.
TEST_F(DesktopWindow, TheGuardIsAPrivateLockFileInTheRuntimeDirectory) {
  ASSERT_TRUE(copy->ended_by(SIGTERM, patience_ms));
  ASSERT_TRUE(x.window_gone(title, patience_ms));
  struct Case {
    mode_t directory_mode;
    bool used;
  };
  for (const Case& c : {Case{0700, true}, Case{0777, false}}) {
    SCOPED_TRACE(c.directory_mode);
    GameFolder runtime;
    ASSERT_EQ(chmod(runtime.path().c_str(), c.directory_mode), 0);
    GameProcess next(x, game, {{"XDG_RUNTIME_DIR", runtime.path()}});
    ASSERT_NE(x.find_window(title, patience_ms), 0u);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(runtime.path())) files.push_back(entry.path());
    if (!c.used) {
      EXPECT_TRUE(files.empty());
    } else {
      ASSERT_EQ(files.size(), 1u);
      EXPECT_NE(std::filesystem::path(files[0]).filename().string().find(x.display()), std::string::npos) << files[0];
      struct stat info;
      ASSERT_EQ(lstat(files[0].c_str(), &info), 0);
      EXPECT_TRUE(S_ISREG(info.st_mode));
      EXPECT_EQ(info.st_mode & 07777, 0600u);
      EXPECT_EQ(info.st_uid, geteuid());
      const int fd = open(files[0].c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0) << "the running game holds the lock";
      EXPECT_EQ(errno, EWOULDBLOCK);
      next.kill_hard();
      EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << "the lock goes with the game";
      close(fd);
    }
    next.kill_hard();
    ASSERT_TRUE(x.window_gone(title, patience_ms));
  }
}

// The demo game, started as a player starts it: on its title screen.
class DesktopDemoTitle : public DesktopMenu {
 protected:
  void prepare() override {
    for (const auto& entry : std::filesystem::directory_iterator(VELMORA_DEMO_DIR)) {
      const std::string name = entry.path().filename().string();
      if (name.size() > 4 && name.substr(name.size() - 4) == ".kvo" && name.rfind("SAVE", 0) != 0 && name != "SYS.kvo")
        std::filesystem::copy_file(entry.path(), game.path() + "/" + name);
    }
    game.system_data("window_mode=1");
  }
};

TEST_F(DesktopDemoTitle, TheTitleLightsItsButtonsAndQuitEndsTheGame) {
  const ReplayOutcome replay = run_replay(game,
                                          "until title_screen_open 30000\nmove 600 100\nrun 20\nshot title.png\n"
                                          "move 90 318\nrun 20\nshot start.png\nmove 90 438\nrun 20\nshot quit.png\n");
  ASSERT_EQ(replay.exit_code, 0) << replay.error_output;
  const std::string normal = rgb_of_png(x, replay.out_dir + "/title.png"),
                    start = rgb_of_png(x, replay.out_dir + "/start.png"),
                    quit = rgb_of_png(x, replay.out_dir + "/quit.png");
  ASSERT_GT(pixels_differing(normal, start), 1000);
  ASSERT_GT(pixels_differing(normal, quit), 1000);

  point_at(600, 100);
  ASSERT_EQ(await_picture(x, window, normal), 0) << "the title";
  point_at(90, 318);
  EXPECT_EQ(await_picture(x, window, start), 0) << "start lit";
  click_at(90, 438);
  ASSERT_GT(pixels_in(await_box(window_capture(x, window), true), box_frame_colour), 1000);
  press(x, window, "Escape");
  EXPECT_EQ(await_picture(x, window, quit), 0) << "the title after No, quit lit";
  EXPECT_TRUE(copy->running());
  click_at(90, 438);
  ASSERT_GT(pixels_in(await_box(window_capture(x, window), true), box_frame_colour), 1000);
  press(x, window, "Return");
  EXPECT_EQ(copy->wait_exit(patience_ms), 0);
  EXPECT_TRUE(x.window_gone(title, patience_ms));
}

namespace {

// The screen point that first shows client pixel (cx, cy) of the picture
// scaled into a w x h area: the largest rectangle of 4:3 that fits, centred.
void screen_point_of(int w, int h, int cx, int cy, long* sx, long* sy) {
  const long pw = std::min<long>(w, h * 4L / 3), ph = std::min<long>(h, w * 3L / 4);
  *sx = (w - pw) / 2 + (cx * pw + 799) / 800;
  *sy = (h - ph) / 2 + (cy * ph + 599) / 600;
}

// The clipboard's text once it is `expected`, else what it holds after a
// long wait.
std::string clipboard(const XSession& x, const std::string& expected) {
  std::string text = x.run("timeout 5 xclip -o -selection clipboard");
  for (long long end = monotonic_ms() + patience_ms; text != expected && monotonic_ms() < end; sleep_ms(50))
    text = x.run("timeout 5 xclip -o -selection clipboard");
  return text;
}

}  // namespace

// Choices over a background on a display whose one mode is 1920x1080: the
// first choice writes "SYS.kvo", the second does nothing.
class DesktopScaledFullScreen : public DesktopWindow {
 protected:
  DesktopScaledFullScreen() : DesktopWindow(1920, 1080) {}
  void prepare() override {
    const std::string picture = game.path() + "/back.png";
    ASSERT_TRUE(magick("-size 800x600 gradient:#ff8000-#0040c0 " + picture));
    write_archive(game, 11, {{1, game.read("back.png"), "back.png"}});
    game.script("s_00.kvo",
                "#LOAD_BACK_CG 1 1\r\n#CG_COPY 0\r\n{#SELECT 2\r\nはい\r\nいいえ\r\n/#SYS_SAVE\r\n/\r\n}\r\n#WAIT "
                "1000000;\r\n");
  }
};

TEST_F(DesktopScaledFullScreen, CoversTheScreenMapsClicksAndAltReturnGoesBack) {
  const ReplayOutcome replay = run_replay(
      game, "move 10 10\nuntil choice_waiting\nrun 50\nshot choices.png\nmove 400 470\nrun 50\nshot lit.png\n");
  ASSERT_EQ(replay.exit_code, 0) << replay.error_output;
  const std::string shot = rgb_of_png(x, replay.out_dir + "/choices.png"),
                    lit = rgb_of_png(x, replay.out_dir + "/lit.png");
  ASSERT_EQ(shot.size(), 800u * 600u * 3u);
  ASSERT_GT(pixels_differing(shot, lit), 100) << "the first choice does not light";
  const Geometry before = client_geometry(x, window);
  move_pointer(x, before.x + 10, before.y + 10);

  press(x, window, "alt+Return");
  Geometry client;
  const std::string state = await_full_screen(&client, true);
  EXPECT_NE(state.find("_NET_WM_STATE_FULLSCREEN"), std::string::npos) << state;
  EXPECT_EQ(client.x, 0);
  EXPECT_EQ(client.y, 0);
  EXPECT_EQ(client.width, 1920);
  EXPECT_EQ(client.height, 1080);

  // Every client pixel appears where the scaling puts it, on black bars;
  // the pixels that do not, once the screen shows `expected`.
  auto screen_shows = [&](const std::string& expected) {
    long wrong = -1;
    for (long long end = monotonic_ms() + patience_ms; wrong != 0 && monotonic_ms() < end; sleep_ms(100)) {
      const std::string screen = x.run("xwd -silent -root | convert xwd:- rgb:-");
      if (screen.size() != 1920u * 1080u * 3u) continue;
      wrong = 0;
      for (int cy = 0; cy < 600; ++cy)
        for (int cx = 0; cx < 800; ++cx) {
          long sx, sy;
          screen_point_of(1920, 1080, cx, cy, &sx, &sy);
          wrong += screen.compare(static_cast<size_t>(sy * 1920 + sx) * 3, 3, expected, (cy * 800 + cx) * 3, 3) != 0;
        }
      for (long sy = 0; sy < 1080; sy += 9)
        for (long sx : {0L, 239L, 1680L, 1919L}) wrong += screen.compare((sy * 1920 + sx) * 3, 3, "\0\0\0", 3) != 0;
    }
    return wrong;
  };
  EXPECT_EQ(screen_shows(shot), 0) << "pixels not as the replay shows them";

  // Clicks reach the engine at the client pixel shown under them: just
  // outside the first choice's rows nothing is picked, inside it is. A
  // click that picked nothing leaves the choices, whose first then lights
  // as the pointer comes onto it.
  auto point_at = [&](int cx, int cy) {
    long sx, sy;
    screen_point_of(1920, 1080, cx, cy, &sx, &sy);
    move_pointer(x, sx, sy);
  };
  struct Point {
    int cx, cy;
  };
  for (const Point& miss : {Point{31, 470}, Point{400, 457}}) {
    SCOPED_TRACE(std::to_string(miss.cx) + "," + std::to_string(miss.cy));
    point_at(miss.cx, miss.cy);
    ASSERT_EQ(screen_shows(shot), 0) << "the choices, none lit";
    x.run("xdotool click 1");
    point_at(400, 470);
    ASSERT_EQ(screen_shows(lit), 0) << "the choices after the click, the first lit";
  }
  EXPECT_FALSE(game.exists("SYS.kvo"));
  x.run("xdotool click 1");
  bool picked = false;
  for (long long end = monotonic_ms() + patience_ms; !picked && monotonic_ms() < end; sleep_ms(50))
    picked = game.exists("SYS.kvo");
  EXPECT_TRUE(picked) << "the click on the first choice";

  press(x, window, "alt+Return");
  EXPECT_EQ(await_full_screen(&client, false).find("_NET_WM_STATE_FULLSCREEN"), std::string::npos);
  for (long long end = monotonic_ms() + patience_ms; monotonic_ms() < end && client.x != before.x; sleep_ms(100))
    client = client_geometry(x, window);
  EXPECT_EQ(client.x, before.x);
  EXPECT_EQ(client.y, before.y);
  EXPECT_EQ(client.width, 800);
  EXPECT_EQ(client.height, 600);
}

// The pages in a window twice the size, the game named on the command line.
class DesktopScaledWindow : public DesktopPages {
 protected:
  DesktopScaledWindow() : DesktopPages(1700, 1300) {}
  std::vector<std::string> arguments() const override { return {"--scale", "2", game.path()}; }
};

TEST_F(DesktopScaledWindow, ShowsEveryPixelAsATwoByTwoBlockAndMapsThePointer) {
  const ReplayOutcome replay = run_replay(game,
                                          "move 100 100\nuntil message_waiting\nshot 1.png\n"
                                          "click 100 100\nuntil message_waiting\nshot 2.png\n");
  ASSERT_EQ(replay.exit_code, 0) << replay.error_output;
  const std::string first = rgb_of_png(x, replay.out_dir + "/1.png"), second = rgb_of_png(x, replay.out_dir + "/2.png");
  const Geometry client = client_geometry(x, window);
  EXPECT_EQ(client.width, 1600);
  EXPECT_EQ(client.height, 1200);
  const std::string hints = x.run("xprop -id " + hex(window) + " WM_NORMAL_HINTS");
  EXPECT_NE(hints.find("minimum size: 1600 by 1200"), std::string::npos) << hints;

  // Shrunk by two, the window is the replay's picture.
  auto shown = [&](const std::string& expected) {
    long differing = -1;
    for (long long end = monotonic_ms() + patience_ms; monotonic_ms() < end && differing != 0; sleep_ms(100)) {
      differing =
          pixels_differing(x.run("xwd -silent -id " + hex(window) + " | convert xwd:- -sample 50% rgb:-"), expected);
    }
    return differing;
  };
  move_pointer(x, client.x + 200, client.y + 200);
  EXPECT_EQ(shown(first), 0) << "first page";
  ASSERT_EQ(logged(1), "あいう");
  x.run("xdotool click 1");
  EXPECT_EQ(shown(second), 0) << "after the click";

  // The arrow keys move the pointer by 8 client pixels, 16 on the screen,
  // to the middle of the pixel's block.
  move_pointer(x, client.x + 600, client.y + 400);
  const std::string before = x.run("xdotool getmouselocation");
  press(x, window, "Right");
  const std::string at = pointer_moved_from(x, before);
  EXPECT_EQ(number_after(at, "x:"), client.x + 2 * 308 + 1) << at;
  EXPECT_EQ(number_after(at, "y:"), client.y + 2 * 200 + 1) << at;

  // The close question is drawn at the window's scale, and a click on its
  // focused button, found in the picture shrunk by two, is Yes.
  press(x, window, "alt+F4");
  const RgbImage asked = await_box(
      [&]() {
        return image_of(x.run("xwd -silent -id " + hex(window) + " | convert xwd:- -sample 50% rgb:-"), 800, 600);
      },
      true);
  ASSERT_GT(pixels_in(asked, box_frame_colour), 1000) << "no box in the window";
  int yes_x, yes_y;
  focused_button(asked, &yes_x, &yes_y);
  ASSERT_GE(yes_x, 0);
  move_pointer(x, client.x + 2 * yes_x, client.y + 2 * yes_y);
  x.run("xdotool click 1");
  EXPECT_EQ(copy->wait_exit(patience_ms), 0);
}

// A scale too large for the desktop is brought down to the largest that
// fits, and the game says so.
TEST(DesktopScaledTooLarge, IsReducedToTheLargestThatFitsWithOneLine) {
#ifndef VELMORA_GAME
  GTEST_SKIP() << "velmora is not built";
#else
  XSession x(true, 1700, 1300);
  ASSERT_TRUE(x.ok());
  GameFolder game, errors;
  game.script("s_00.kvo", waiting_script);
  GameProcess copy(x, game, {}, {"--scale", "3"}, errors.path() + "/stderr");
  const unsigned long window = x.find_window(title, patience_ms);
  ASSERT_NE(window, 0u);
  Geometry client{};
  for (long long end = monotonic_ms() + patience_ms; monotonic_ms() < end && client.width != 1600; sleep_ms(50))
    client = client_geometry(x, window);
  EXPECT_EQ(client.width, 1600);
  EXPECT_EQ(client.height, 1200);
  const std::string said = errors.read("stderr");
  EXPECT_NE(said.find("--scale 3 does not fit the 1700x1300 desktop; showing --scale 2\n"), std::string::npos) << said;
#endif
}

TEST_F(DesktopPages, TheWheelPagesTheBacklogAndCtrlCCopiesTheText) {
  const ReplayOutcome replay = run_replay(game,
                                          "move 100 100\nuntil message_waiting\nshot 1.png\nclick 100 100\n"
                                          "until message_waiting\nshot 2.png\nclick 100 100\nuntil message_waiting\n"
                                          "shot 3.png\nwheel up 100 100\nrun 5\nshot back1.png\nwheel up 100 100\n"
                                          "run 5\nshot back2.png\n");
  ASSERT_EQ(replay.exit_code, 0) << replay.error_output;
  const std::string page1 = rgb_of_png(x, replay.out_dir + "/1.png"), page2 = rgb_of_png(x, replay.out_dir + "/2.png");
  const std::string page3 = rgb_of_png(x, replay.out_dir + "/3.png"),
                    back1 = rgb_of_png(x, replay.out_dir + "/back1.png"),
                    back2 = rgb_of_png(x, replay.out_dir + "/back2.png");
  ASSERT_GT(pixels_differing(page3, back1), 100);
  ASSERT_GT(pixels_differing(back1, back2), 100);

  const Geometry client = client_geometry(x, window);
  move_pointer(x, client.x + 100, client.y + 100);
  ASSERT_EQ(await_picture(x, window, page1), 0);
  ASSERT_EQ(logged(1), "あいう");
  x.run("xdotool click 1");
  ASSERT_EQ(await_picture(x, window, page2), 0);
  ASSERT_EQ(logged(2), "かきく");
  x.run("xdotool click 1");
  ASSERT_EQ(await_picture(x, window, page3), 0) << "the third page";
  // Ctrl+C copies the text of a page that waits.
  ASSERT_EQ(logged(3), "さしす");
  press(x, window, "ctrl+c");
  EXPECT_EQ(clipboard(x, "さしす"), "さしす");

  x.run("xdotool click 4");
  EXPECT_EQ(await_picture(x, window, back1), 0) << "wheel up: the backlog";
  press(x, window, "ctrl+c");
  EXPECT_EQ(clipboard(x, "かきく"), "かきく");
  x.run("xdotool click 4");
  EXPECT_EQ(await_picture(x, window, back2), 0) << "wheel up: a page further back";
  x.run("xdotool click 5");
  EXPECT_EQ(await_picture(x, window, back1), 0) << "wheel down: forward";
  x.run("xdotool click 5");
  EXPECT_EQ(await_picture(x, window, page3), 0) << "wheel down on the last line: the page again";
}

// The command line: a folder without the game's first script is refused
// with a message, and the game runs in the folder it is given.
TEST(DesktopCommandLine, GameFolderHelpAndRefusals) {
#ifndef VELMORA_GAME
  GTEST_SKIP() << "velmora is not built";
#else
  GameFolder empty;
  XSession x(false);
  ASSERT_TRUE(x.ok());
  int status = 0;
  const std::string refused = x.run("sh -c 'cd / && exec " VELMORA_GAME " " + empty.path() + " 2>&1'", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(refused.find("s_00.kvo"), std::string::npos) << refused;
  EXPECT_NE(refused.find(empty.path()), std::string::npos) << refused;
  EXPECT_TRUE(x.window_gone(title, 0));
  x.run("cd " + empty.path() + " && " VELMORA_GAME, &status);
  EXPECT_EQ(status, 1) << "the current folder, by default";

  for (const char* bad : {"--scale 5", "--scale", "--full-screen=other", "--fast", "a b"}) {
    x.run(std::string("cd / && " VELMORA_GAME " ") + bad, &status);
    EXPECT_EQ(status, 2) << bad;
  }
  const std::string help = x.run(VELMORA_GAME " --help", &status);
  EXPECT_EQ(status, 0);
  for (const char* option : {"GAME_DIR", "--scale N", "--full-screen=scaled", "--full-screen=mode", "--version"})
    EXPECT_NE(help.find(option), std::string::npos) << option;

  GameFolder game;
  game.script("s_00.kvo", "#SYS_SAVE\r\n#WAIT 1000000;\r\n");
  const std::string pid = x.run("cd / && { " VELMORA_GAME " " + game.path() + " >/dev/null 2>&1 & echo $!; }");
  bool saved = false;
  for (long long end = monotonic_ms() + patience_ms; !saved && monotonic_ms() < end; sleep_ms(50))
    saved = game.exists("SYS.kvo");
  EXPECT_TRUE(saved) << "the game did not run in its folder";
  if (std::atoi(pid.c_str()) > 0) kill(std::atoi(pid.c_str()), SIGKILL);
#endif
}

// Without a desktop to open a window on, the game does not run on unseen:
// it ends with status 1 and one line that says how to run a game headless.
TEST(DesktopCommandLine, WithoutADisplayItSaysSoInOneLineAndEnds) {
#ifndef VELMORA_GAME
  GTEST_SKIP() << "velmora is not built";
#else
  GameFolder game, runtime;
  game.script("s_00.kvo", waiting_script);
  int free_display = 4000;
  while (access(("/tmp/.X11-unix/X" + std::to_string(free_display)).c_str(), F_OK) == 0) ++free_display;
  // In sanitizer builds: leaks of system libraries are not the game's.
  const std::string no_session =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR=" + runtime.path() +
      " LSAN_OPTIONS=print_suppressions=0:suppressions=" VELMORA_SOURCE_DIR "/tests/support/desktop-lsan.supp ";
  for (const std::string& variables :
       {std::string(), "DISPLAY=:" + std::to_string(free_display), std::string("WAYLAND_DISPLAY=absent-0")}) {
    const std::string command =
        no_session + variables + " timeout -s KILL 30 " VELMORA_GAME " " + game.path() + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string output;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
    const int status = pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << variables << ": status " << status;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << variables << ": " << output;
    EXPECT_NE(output.find("no display"), std::string::npos) << variables << ": " << output;
    EXPECT_NE(output.find("velmora-replay"), std::string::npos) << variables << ": " << output;
  }
  EXPECT_FALSE(game.exists("SYS.kvo")) << "the game did not start";
#endif
}

namespace {

// When files of a folder are written: the moment each write (or rename into
// place) of a name ends, on the monotonic clock in microseconds.
class FileWrites {
 public:
  explicit FileWrites(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
  }
  ~FileWrites() {
    if (fd_ >= 0) close(fd_);
  }
  // The next write of `name`, or -1 if none ends within timeout_ms.
  long long next(const std::string& name, int timeout_ms) {
    const long long end = monotonic_ms() + timeout_ms;
    for (;;) {
      alignas(inotify_event) char buffer[4096];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      const long long at = monotonic_us();
      for (ssize_t p = 0; p < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + p);
        if (e->len > 0 && name == e->name) return at;
        p += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
      const long long left = end - monotonic_ms();
      if (left <= 0) return -1;
      pollfd ready = {fd_, POLLIN, 0};
      poll(&ready, 1, static_cast<int>(left));
    }
  }

 private:
  int fd_;
};

long long median(std::vector<long long> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

// A session without a message bus (none named, none in the runtime
// folder). SDL opens the session's bus as it starts, and the bus library
// would run dbus-launch from the PATH to look for one on the X display; the
// game starts no program for it. The window is up, so SDL has started.
class DesktopWithoutBus : public DesktopWindow {
 protected:
  void prepare() override {
    DesktopWindow::prepare();
    const std::string programs = player.path() + "/no-programs", runtime = player.path() + "/run";
    std::filesystem::create_directories(programs);
    std::filesystem::create_directories(runtime);
    chmod(runtime.c_str(), 0700);
    player.file("no-programs/dbus-launch", "#!/bin/sh\n: > " + marker() + "\nexit 1\n");
    chmod((programs + "/dbus-launch").c_str(), 0755);
  }
  std::vector<std::pair<std::string, std::string>> environment() const override {
    std::vector<std::pair<std::string, std::string>> e = DesktopWindow::environment();
    e.push_back({"DBUS_SESSION_BUS_ADDRESS", ""});
    e.push_back({"XDG_RUNTIME_DIR", player.path() + "/run"});
    return e;
  }
  std::string marker() const { return player.path() + "/dbus-launch-ran"; }
};

TEST_F(DesktopWithoutBus, StartsNoProgramToLookForOne) {
  if (access("/usr/bin/dbus-launch", X_OK) == 0)
    GTEST_SKIP() << "the bus library would run /usr/bin/dbus-launch, not the test's";
  EXPECT_FALSE(std::filesystem::exists(marker())) << "dbus-launch ran";
}

// A page that writes the settings file once it is clicked away, a WAIT
// between two writes, then a few commands between two writes, one a tick.
class DesktopPrompt : public DesktopWindow {
 protected:
  void prepare() override {
    std::string busy;
    for (int i = 0; i < 8; ++i) busy += "#FLAG_COPY 1 1\n";
    game.script("s_00.kvo", "## round after round\n*ROUND:\nあ#A\n#SYS_SAVE\n#WAIT 300\n#SYS_SAVE\n" + busy +
                                "#SYS_SAVE\n#LABEL_JUMP *ROUND:\n");
  }
};

// A key, a click and the end of a WAIT wake the waiting loop: the key moves
// the pointer, the click and the WAIT lead to the settings being written,
// and the script runs on. A wait that missed its wake-up would hold on until
// the next input or for ever, so each is awaited without a time limit that a
// loaded machine could reach. The delays, and the turns the replay counts
// for each, are printed: how prompt they are is measured there and by the
// benchmarks, not asserted.
TEST_F(DesktopPrompt, AKeyAClickAndTheEndOfAWaitAreHandledAtOnce) {
  const ReplayOutcome replay =
      run_replay(game, "until message_waiting\nrun 200\nstate click.json\nclick 400 300\nrun 400\n");
  ASSERT_EQ(replay.exit_code, 0) << replay.error_output;
  std::vector<long long> writes;
  for (const std::string& line : replay.events("file_write"))
    if (json_text(line, "name") == "SYS.kvo") writes.push_back(json_number(line, "t"));
  ASSERT_EQ(writes.size(), 3u);
  const long long click_turns = writes[0] - json_number(replay.output("click.json"), "t");
  const long long wait_turns = writes[1] - writes[0] - 300;
  const long long busy_turns = writes[2] - writes[1];
  ASSERT_GE(busy_turns, 8);

  FakeInput input(x);
  ASSERT_TRUE(input.ok()) << "no XTest";
  FileWrites files(game.path());
  const Geometry client = client_geometry(x, window);
  input.move(static_cast<int>(client.x + 300), static_cast<int>(client.y + 300));
  std::vector<long long> after_key, after_click, after_wait, busy;
  for (int round = 0; round < 7; ++round) {
    ASSERT_EQ(logged(static_cast<size_t>(round) + 1), "あ") << "round " << round << ": the page does not wait";
    int x0, y0, x1, y1;
    input.pointer(&x0, &y0);
    const long long pressed = input.key("Right");
    long long moved = -1;
    for (long long end = monotonic_ms() + patience_ms; moved < 0 && monotonic_ms() < end;) {
      input.pointer(&x1, &y1);
      if (x1 != x0) moved = monotonic_us();
    }
    ASSERT_GE(moved, 0) << "round " << round << ": the key did nothing";
    EXPECT_EQ(x1, x0 + 8);
    const long long clicked = input.click(1);
    const long long first = files.next("SYS.kvo", patience_ms);
    ASSERT_GE(first, 0) << "round " << round << ": the click did nothing";
    const long long second = files.next("SYS.kvo", patience_ms);
    ASSERT_GE(second, 0) << "round " << round << ": the WAIT did not end";
    const long long third = files.next("SYS.kvo", patience_ms);
    ASSERT_GE(third, 0) << "round " << round << ": the script stopped";
    after_key.push_back(moved - pressed);
    after_click.push_back(first - clicked);
    after_wait.push_back(second - first - 300000);
    busy.push_back(third - second);
  }
  // The test's own log of what it measured.
  auto line = [](const char* what, const std::vector<long long>& us, long long turns) {
    std::string text = std::string(what) + " (" + std::to_string(turns) + " turns):";
    for (long long v : us) text += " " + std::to_string(v) + " us";
    return text;
  };
  std::printf("%s\n%s\n%s\n%s\n", line("key", after_key, 1).c_str(), line("click", after_click, click_turns).c_str(),
              line("WAIT end", after_wait, wait_turns).c_str(), line("busy", busy, busy_turns).c_str());
  std::printf("median: key %lld us, click %lld us, WAIT end %lld us, a turn %lld us\n", median(after_key),
              median(after_click), median(after_wait), median(busy) / busy_turns);
}
