// The player's preferences: the file's reading and writing, what each
// preference changes, and the screen that changes them, as velmora-replay
// plays them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/preferences.h"
#include "core/state.h"
#include "persist/preferences_file.h"
#include "support/fixture.h"

namespace {

namespace fs = std::filesystem;

const char pages[] =
    "一のページ#A\r\n二のページ#A\r\n三のページ#A\r\n四のページ#A\r\n{#SELECT 2\r\n右へ\r\n左へ\r\n/\r\n"
    "右の先#A\r\n次のページ#A\r\n/\r\n左の先#A\r\n次のページ#A\r\n/\r\n}\r\n#WAIT 100000\r\n";

std::string page_of(const std::string& state) { return json_text(state, "page_text"); }

// A folder of the player's with a preferences file of this text, and the
// replay's option naming it.
struct Preferences {
  GameFolder folder;
  explicit Preferences(const std::string& text = "") {
    if (!text.empty()) folder.file("preferences.ini", text);
  }
  std::string file() const { return folder.path() + "/preferences.ini"; }
  std::string option() const { return "--preferences " + file(); }
};

std::vector<std::string> volume_lines(const ReplayOutcome& r) {
  std::vector<std::string> out;
  for (const std::string& line : r.events("volume")) out.push_back(line.substr(line.find("\"music\"")));
  return out;
}

// ------------------------------------------------------------- the file

struct Restored {
  ~Restored() {
    reset_preferences();
    for (int i = 0; i < preference_row_count; ++i) preference_from_command_line[i] = false;
  }
};

TEST(PreferencesFile, TheGamesOwnPartWinsAndWhatIsNoValueIsPassedOver) {
  Restored restored;
  const struct {
    const char* text;
    int music, sound, click;
  } cases[] = {
      {"", 100, 100, 0},
      {"music_volume = 40\nsound_volume=70\nclick_completes_page = ON\n", 40, 70, 1},
      {"# a comment\r\n; another\r\n  Music_Volume =  40  \r\n", 40, 100, 0},
      // The game's own part, by its name or by name and hash; the exact
      // one wins wherever it stands, another game's is not read.
      {"music_volume = 40\n[demo-0a1b2c3d]\nmusic_volume = 20\n[demo]\nmusic_volume = 30\n", 20, 100, 0},
      {"music_volume = 40\n[demo]\nmusic_volume = 30\n[other]\nmusic_volume = 10\nsound_volume = 5\n", 30, 100, 0},
      // Out of range, not a number, not a switch's word, an unknown key.
      {"music_volume = 101\nsound_volume = -5\nclick_completes_page = maybe\nvolume = 3\nmusic_volume 50\n", 100, 100,
       0},
      {"music_volume = 0\nmusic_volume = 60\n", 60, 100, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    reset_preferences();
    take_preferences_text(c.text, "demo", "demo-0a1b2c3d");
    EXPECT_EQ(music_volume, c.music);
    EXPECT_EQ(sound_volume, c.sound);
    EXPECT_EQ(click_completes_page, c.click);
  }
  // The command line's value stays.
  reset_preferences();
  auto_delay_ms = 700;
  preference_from_command_line[preference_row_of("auto_delay_ms")] = true;
  take_preferences_text("auto_delay_ms = 3000\n", "demo", "demo-0a1b2c3d");
  EXPECT_EQ(auto_delay_ms, 700);
}

TEST(PreferencesFile, AChangeIsWrittenWhereItsValueCameFromAndTheRestIsKept) {
  Restored restored;
  const int music = preference_row_of("music_volume"), sound = preference_row_of("sound_volume");
  const struct {
    const char* text;
    int row, value;
    const char* written;
  } cases[] = {
      {"", music, 30, "# velmora: the player's preferences; see velmora(6)\nmusic_volume = 30\n"},
      {"# mine\nsound_volume = 50\n", music, 30, "# mine\nsound_volume = 50\nmusic_volume = 30\n"},
      {"music_volume = 50 \r\n\r\n[demo]\nmusic_volume = 20\n", music, 30,
       "music_volume = 50 \n\n[demo]\nmusic_volume = 30\n"},
      {"# top\n\n[demo]\nmusic_volume = 20\n", sound, 40, "# top\nsound_volume = 40\n\n[demo]\nmusic_volume = 20\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    reset_preferences();
    take_preferences_text(c.text, "demo", "demo-0a1b2c3d");
    *preference_rows[c.row].value = c.value;
    EXPECT_EQ(preferences_text_with(c.row), c.written);
  }
}

TEST(PreferencesFile, AStepStaysInItsBoundsAndASwitchTurnsOver) {
  Restored restored;
  const int music = preference_row_of("music_volume"), delay = preference_row_of("auto_delay_ms");
  const int click = preference_row_of("click_completes_page");
  music_volume = 95;
  EXPECT_EQ(preference_stepped(music, true), 100);
  EXPECT_EQ(preference_stepped(music, false), 90);
  music_volume = 100;
  EXPECT_EQ(preference_stepped(music, true), 100);
  music_volume = 0;
  EXPECT_EQ(preference_stepped(music, false), 0);
  auto_delay_ms = 1500;
  EXPECT_EQ(preference_stepped(delay, true), 1750);
  EXPECT_EQ(preference_stepped(click, true), 1);
  click_completes_page = 1;
  EXPECT_EQ(preference_stepped(click, false), 0);
}

// A file that is there but is none of ours (a link in its place, one larger
// than any we write, a folder) is neither read nor written.
TEST(PreferencesFile, AFileThatIsNoneOfOursIsNotReadNorWrittenOver) {
  GameFolder game;
  game.script("s_00.kvo", pages);
  const std::string large = "music_volume = 10\n" + std::string(70 << 10, '#') + "\n";
  for (const char* kind : {"link", "large", "folder"}) {
    SCOPED_TRACE(kind);
    Preferences prefs;
    GameFolder elsewhere;
    elsewhere.file("secret", "music_volume = 10\n");
    std::error_code error;
    if (std::string(kind) == "link") fs::create_symlink(elsewhere.path() + "/secret", prefs.file(), error);
    else if (std::string(kind) == "large") prefs.folder.file("preferences.ini", large);
    else fs::create_directory(prefs.file(), error);
    ASSERT_FALSE(error) << error.message();
    // P, then the focus down to the music and its value one step down.
    const ReplayOutcome r = run_replay(
        game, "until message_waiting\nkey p\nkey down\nkey down\nkey down\nkey down\nkey left\nstate s.json\n",
        prefs.option());
    ASSERT_EQ(r.exit_code, 0) << r.error_output;
    EXPECT_EQ(json_number(r.output("s.json"), "mixer_music"), 90);  // from 100, not from 10
    EXPECT_EQ(elsewhere.read("secret"), "music_volume = 10\n");
    if (std::string(kind) == "link") {
      EXPECT_TRUE(fs::is_symlink(prefs.file()));
    } else if (std::string(kind) == "large") {
      EXPECT_EQ(prefs.folder.read("preferences.ini"), large);
    } else {
      EXPECT_TRUE(fs::is_directory(prefs.file()));
    }
  }
}

// -------------------------------------------------- what each one changes

// The page a click completes is drawn as its reveal would have drawn it,
// a two-line page too, and then waits.
TEST(Preferences, AClickDuringTheRevealCompletesThePageOnlyWhenAsked) {
  for (const char* page :
       {"一二三四五六七八九十一二三四五六七八九十#A", "#DOUBLE_WORD_OUT\r\n上の行の文字です$R下の行の文字です#A"}) {
    GameFolder game;
    game.script("s_00.kvo", std::string(page) + "\r\n二のページ#A\r\n#WAIT 100000\r\n");
    const ReplayOutcome whole = run_replay(game, "until message_waiting\nshot whole.png\nstate whole.json\n");
    ASSERT_EQ(whole.exit_code, 0) << whole.error_output;
    for (const char* input : {"click 300 100", "key space", "key return"}) {
      for (const bool on : {false, true}) {
        SCOPED_TRACE(std::string(page) + " " + input + (on ? " on" : " off"));
        Preferences prefs(on ? "click_completes_page = on\n" : "");
        const ReplayOutcome r = run_replay(
            game, std::string("until text_printing\nrun 40\n") + input + "\nrun 2\nstate after.json\nshot after.png\n",
            prefs.option());
        ASSERT_EQ(r.exit_code, 0) << r.error_output;
        const std::string after = r.output("after.json");
        EXPECT_EQ(json_number(after, "message_waiting"), on ? 1 : 0);
        EXPECT_EQ(json_number(after, "text_printing"), on ? 0 : 1);
        // Not turned by the same click: the page waits as the reveal leaves it.
        EXPECT_EQ(page_of(after), page_of(whole.output("whole.json")));
        EXPECT_EQ(r.output("after.png") == whole.output("whole.png"), on);
      }
    }
  }
}

TEST(Preferences, TheSkipOfTheButtonAndTabStopsAtTheFirstUnreadPageWhenAsked) {
  GameFolder game, user;
  game.script("s_00.kvo", pages);
  // A first run reads the first three pages.
  const ReplayOutcome first = run_replay(game,
                                         "until message_waiting\nclick 300 100\nuntil message_waiting\nclick 300 100\n"
                                         "until message_waiting\nanswer yes\nclose\nuntil exit 1000\n",
                                         "--user-data " + user.path());
  ASSERT_EQ(first.exit_code, 0) << first.error_output;
  for (const char* start : {"key tab", "click 760 578"}) {
    for (const bool on : {false, true}) {
      SCOPED_TRACE(std::string(start) + (on ? " on" : " off"));
      Preferences prefs(on ? "skip_read_pages_only = on\n" : "");
      const ReplayOutcome r =
          run_replay(game, std::string("until message_waiting\n") + start + "\nrun 3000\nstate after.json\n",
                     "--user-data " + user.path() + " " + prefs.option());
      ASSERT_EQ(r.exit_code, 0) << r.error_output;
      const std::string after = r.output("after.json");
      EXPECT_EQ(json_number(after, "skip_mode"), 0);
      EXPECT_EQ(json_number(after, "text_speed"), 20);
      if (on) {
        EXPECT_EQ(page_of(after), "四のページ");
        EXPECT_EQ(json_number(after, "message_waiting"), 1);
      } else {
        EXPECT_EQ(json_number(after, "choice_waiting"), 1);
      }
    }
  }
}

TEST(Preferences, TheSkipGoesOnAfterTheChoicesOnlyWhenAsked) {
  GameFolder game;
  game.script("s_00.kvo", pages);
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "on" : "off");
    Preferences prefs(on ? "skip_after_choices = on\n" : "");
    const ReplayOutcome r = run_replay(game,
                                       "until message_waiting\nkey tab\nuntil choice_waiting 5000\nstate choices.json\n"
                                       "click 100 470\nrun 3000\nstate after.json\n",
                                       prefs.option());
    ASSERT_EQ(r.exit_code, 0) << r.error_output;
    EXPECT_EQ(json_number(r.output("choices.json"), "skip_mode"), 0);  // the choices wait in either case
    const std::string after = r.output("after.json");
    if (on) {
      // Both pages after the pick went by; the script waits at its end.
      EXPECT_EQ(json_number(after, "skip_mode"), 1);
      EXPECT_EQ(json_number(after, "timer_waiting"), 1);
      EXPECT_EQ(page_of(after), "次のページ");
    } else {
      EXPECT_EQ(json_number(after, "skip_mode"), 0);
      EXPECT_EQ(json_number(after, "message_waiting"), 1);
      EXPECT_EQ(page_of(after), "右の先");
    }
  }
}

// A load forgets the skip that reached the choices before it: the choices
// it brings back were not reached by a skip, and their pick starts none.
TEST(Preferences, ALoadForgetsTheSkipThatReachedTheChoicesBeforeIt) {
  GameFolder game, user;
  game.script("s_00.kvo", pages);
  Preferences prefs("skip_after_choices = on\n");
  const ReplayOutcome r = run_replay(game,
                                     "until message_waiting\nkey tab\nuntil choice_waiting 5000\nkey q\nrun 20\n"
                                     "answer yes\nkey l\nrun 20\nstate loaded.json\nclick 100 470\nrun 3000\n"
                                     "state after.json\n",
                                     "--user-data " + user.path() + " " + prefs.option());
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  EXPECT_EQ(json_number(r.output("loaded.json"), "choice_waiting"), 1);
  const std::string after = r.output("after.json");
  EXPECT_EQ(json_number(after, "skip_mode"), 0);
  EXPECT_EQ(json_number(after, "message_waiting"), 1);
  EXPECT_EQ(page_of(after), "右の先");
}

// 200 ms and 60 ms for each of the page's five characters; the command
// line's pause wins over the file's.
TEST(Preferences, TheAutoModesPauseIsTheFilesUnlessTheCommandLineSaysOtherwise) {
  GameFolder game;
  game.script("s_00.kvo", pages);
  const struct {
    const char* file;
    const char* arguments;
    const char* page;  // waiting 700 ms after the auto mode went on
  } cases[] = {
      {"", "", "一のページ"},
      {"auto_delay_ms = 200\n", "", "二のページ"},
      {"auto_delay_ms = 200\n", "--auto-delay 1500", "一のページ"},
      {"auto_delay_ms = 5000\n", "--auto-delay 200", "二のページ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + c.arguments);
    Preferences prefs(c.file);
    const ReplayOutcome r = run_replay(game, "until message_waiting\nkey a\nrun 700\nstate after.json\n",
                                       prefs.option() + " " + c.arguments);
    ASSERT_EQ(r.exit_code, 0) << r.error_output;
    EXPECT_EQ(page_of(r.output("after.json")), c.page);
  }
}

TEST(Preferences, TheVolumesReachTheMixerAndTheMuteFollowsTheFocus) {
  GameFolder game;
  game.script("s_00.kvo", pages);
  const char* const events =
      "until message_waiting\nstate focused.json\nfocus out\nrun 5\nstate away.json\nfocus in\nrun 5\n"
      "state back.json\n";
  const struct {
    const char* file;
    std::vector<std::string> lines;  // the log's volume lines, in order
    int away_music;
  } cases[] = {
      {"", {}, 100},
      {"music_volume = 40\nsound_volume = 70\n", {"\"music\": 40, \"sound\": 70}"}, 40},
      {"mute_unfocused = on\n", {"\"music\": 0, \"sound\": 0}", "\"music\": 100, \"sound\": 100}"}, 0},
      {"mute_unfocused = on\nmusic_volume = 40\nsound_volume = 70\n",
       {"\"music\": 40, \"sound\": 70}", "\"music\": 0, \"sound\": 0}", "\"music\": 40, \"sound\": 70}"},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Preferences prefs(c.file);
    const ReplayOutcome r = run_replay(game, events, prefs.option());
    ASSERT_EQ(r.exit_code, 0) << r.error_output;
    EXPECT_EQ(volume_lines(r), c.lines);
    EXPECT_EQ(json_number(r.output("away.json"), "mixer_music"), c.away_music);
    EXPECT_EQ(json_number(r.output("away.json"), "window_focused"), 0);
    EXPECT_EQ(json_number(r.output("back.json"), "mixer_music"), json_number(r.output("focused.json"), "mixer_music"));
  }
}

TEST(Preferences, TheScalingReachesThePlatform) {
  GameFolder game;
  game.script("s_00.kvo", pages);
  for (const auto& [file, smooth] : {std::pair{"", 0}, std::pair{"full_screen_scaling = smooth\n", 1},
                                     std::pair{"full_screen_scaling = sharp\n", 0}}) {
    SCOPED_TRACE(file);
    Preferences prefs(file);
    const ReplayOutcome r = run_replay(game, "until message_waiting\nstate s.json\n", prefs.option());
    ASSERT_EQ(r.exit_code, 0) << r.error_output;
    EXPECT_EQ(json_number(r.output("s.json"), "smooth_scaling"), smooth);
  }
}

// Without a preferences file a run is as it always was: no volume line, no
// preferences in its state.
TEST(Preferences, WithoutAFileTheRunTellsNothingOfThem) {
  GameFolder game, user;
  game.script("s_00.kvo", pages);
  for (const std::string& arguments : {std::string(), "--user-data " + user.path()}) {
    SCOPED_TRACE(arguments);
    const ReplayOutcome r = run_replay(game, "until message_waiting\nfocus out\nrun 5\nstate s.json\n", arguments);
    ASSERT_EQ(r.exit_code, 0) << r.error_output;
    EXPECT_TRUE(r.events("volume").empty());
    EXPECT_EQ(r.output("s.json").find("\"preferences\""), std::string::npos);
    EXPECT_FALSE(fs::exists(user.path() + "/preferences.ini"));
  }
}

// --------------------------------------------------------------- the screen

// The screen opens over each kind of waiting game and closes to it with
// nothing of it changed: the window's picture, the screen surface and the
// modes are those of before.
TEST(PreferencesScreen, OpensOverTheGameAndLeavesItAsItWas) {
  const struct {
    const char* script;
    const char* wait;
  } cases[] = {
      {pages, "message_waiting"},
      {"{#SELECT 2\r\n右へ\r\n左へ\r\n/\r\n/\r\n}\r\n#WAIT 100000\r\n", "choice_waiting"},
      {"#TITLE_CHECK\r\n", "title_screen_open"},
      {"#MAP_SELECT 1\r\n", "map_select_open"},
  };
  for (const auto& c : cases) {
    for (const char* open : {"key p", "key f1", "pad x"}) {
      SCOPED_TRACE(std::string(c.wait) + " " + open);
      GameFolder game;
      game.script("s_00.kvo", c.script);
      Preferences prefs;
      const ReplayOutcome r =
          run_replay(game,
                     std::string("until ") + c.wait + "\nmove 300 300\nrun 50\nshot before.png\nstate before.json\n" +
                         "surface screen_surface before_screen.png\n" + open +
                         "\nrun 500\nshot open.png\nstate open.json\nmove 100 100\nrun 5\nkey esc\nshot closed.png\n"
                         "run 5\n"
                         "move 300 300\nrun 5\nshot after.png\nstate after.json\n"
                         "surface screen_surface after_screen.png\n",
                     prefs.option());
      ASSERT_EQ(r.exit_code, 0) << r.error_output;
      EXPECT_EQ(json_number(r.output("open.json"), "preferences_open"), 1);
      EXPECT_EQ(json_number(r.output("after.json"), "preferences_open"), 0);
      EXPECT_NE(r.output("open.png"), r.output("before.png"));
      // Put back at once, before the game draws again.
      EXPECT_EQ(r.output("closed.png"), r.output("before.png"));
      EXPECT_EQ(r.output("after.png"), r.output("before.png"));
      EXPECT_EQ(r.output("after_screen.png"), r.output("before_screen.png"));
      // The game stood still: its modes and its script are where they were.
      const std::string before = r.output("before.json"), after = r.output("after.json");
      EXPECT_EQ(before.substr(before.find("\"modes\""), before.find("\"game_flags\"") - before.find("\"modes\"")),
                after.substr(after.find("\"modes\""), after.find("\"game_flags\"") - after.find("\"modes\"")));
      EXPECT_EQ(json_number(before, "script_cursor"), json_number(after, "script_cursor"));
    }
  }
}

// While it is open the screen takes the input: the reveal under it stands
// still, a click does not reach the game, and the wheel opens no backlog.
TEST(PreferencesScreen, TheGameStandsStillUnderIt) {
  GameFolder game;
  game.script("s_00.kvo", "一二三四五六七八九十一二三四五六七八九十#A\r\n二のページ#A\r\n#WAIT 100000\r\n");
  Preferences prefs;
  const ReplayOutcome r = run_replay(game,
                                     "until text_printing\nkey p\nrun 2000\nclick 20 20\nwheel up 300 300\nrun 5\n"
                                     "state open.json\nkey p\nuntil message_waiting\nrun 5\nstate after.json\n",
                                     prefs.option());
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  const std::string open = r.output("open.json");
  EXPECT_EQ(json_number(open, "text_printing"), 1);
  EXPECT_EQ(json_number(open, "backlog_open"), 0);
  EXPECT_EQ(page_of(r.output("after.json")), "一二三四五六七八九十一二三四五六七八九十");
}

// Keys, the pointer and the controller change the values; each change is
// in effect at once and in the file, which a new run reads back.
TEST(PreferencesScreen, KeysPointerAndControllerChangeTheValuesAndTheFileKeepsThem) {
  GameFolder game;
  game.script("s_00.kvo", pages);
  Preferences prefs("# mine\n");
  // The rows lie 40 pixels apart from y 114; "<" at x 480-507, ">" at
  // 636-663.
  const ReplayOutcome r = run_replay(game,
                                     "until message_waiting\nkey p\n"
                                     "key down\nkey down\nkey down\nkey down\nkey left\nkey left\n"  // music 80
                                     "click 494 334\n"                                               // sound 90
                                     "click 300 134\n"                  // the first row turns on
                                     "pad down\npad down\npad right\n"  // the third row turns on
                                     "key up\nkey return\n"             // the second row turns on
                                     "state open.json\nclick 500 496\nrun 5\nstate closed.json\n",
                                     prefs.option());
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  const std::string open = r.output("open.json");
  EXPECT_EQ(json_number(open, "mixer_music"), 80);
  EXPECT_EQ(json_number(open, "mixer_sound"), 90);
  EXPECT_EQ(json_text(open, "click_completes_page"), "on");
  EXPECT_EQ(json_text(open, "skip_read_pages_only"), "on");
  EXPECT_EQ(json_text(open, "skip_after_choices"), "on");
  EXPECT_EQ(json_number(r.output("closed.json"), "preferences_open"), 0);  // the close button
  EXPECT_EQ(prefs.folder.read("preferences.ini"),
            "# mine\nmusic_volume = 80\nsound_volume = 90\nclick_completes_page = on\nskip_after_choices = on\n"
            "skip_read_pages_only = on\n");
  EXPECT_EQ(fs::status(prefs.file()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  const ReplayOutcome again = run_replay(game, "until message_waiting\nstate s.json\n", prefs.option());
  ASSERT_EQ(again.exit_code, 0) << again.error_output;
  EXPECT_EQ(json_number(again.output("s.json"), "mixer_music"), 80);
  EXPECT_EQ(volume_lines(again), std::vector<std::string>{"\"music\": 80, \"sound\": 90}"});
}

}  // namespace
