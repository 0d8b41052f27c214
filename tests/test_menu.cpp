// The system menu and the configuration screen over a game that waits: when
// right click and Esc open and close them, their pictures and hover, the
// scene view, the buttons and their marks; and what the save screen's hover
// says it changed.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "audio/audio.h"
#include "core/state.h"
#include "display/display.h"
#include "graphics/archive.h"
#include "graphics/blend.h"
#include "graphics/scene.h"
#include "graphics/surfaces.h"
#include "platform/headless/headless.h"
#include "screens/screens.h"
#include "shell/shell.h"
#include "support/fixture.h"
#include "support/pictures.h"
#include "support/text_harness.h"
#include "text/choice.h"

namespace {

// The mask of the menu (picture 1) in bands across the screen, one mask
// value each; the last band has a different value in each colour byte.
struct MaskBand {
  // The colour bytes stand in the order in which a pixel stores them, blue first, unlike
  // RgbColour.
  int x;  // a column inside the band
  uint8_t blue, green, red;
};
// The pairs 3 and 4, and 251 and 252, are neighbours near the two ends of the range, so a blend
// rule whose limit is off by one gives a wrong byte in one of these bands.
constexpr MaskBand mask_bands[] = {{50, 0, 0, 0},        {150, 3, 3, 3},       {250, 4, 4, 4},    {350, 251, 251, 251},
                                   {450, 252, 252, 252}, {550, 255, 255, 255}, {700, 255, 128, 0}};
// Six bands are 100 pixels wide and the last takes the remaining 200: x = 250 gives band 2, and x
// = 600 to 799 gives band 6. The row does not matter.
RgbColour mask_at(int x, int) {
  const MaskBand& b = mask_bands[x < 600 ? x / 100 : 6];
  return {b.red, b.green, b.blue};
}

constexpr RgbColour menu_colour = {200, 100, 50};  // picture 2, the menu as shown
// Each button gets its own colour, from (5, 220, 7) for button 0 to (155, 70, 7) for button 5, so
// one pixel tells which button is lit.
RgbColour lit_colour(int button) {
  return {static_cast<uint8_t>(30 * button + 5), static_cast<uint8_t>(220 - 30 * button), 7};
}
constexpr RgbColour config_colour = {40, 80, 120};  // picture 10
// One mask value for each outcome: red at 255 takes the mark, green at 128 mixes both pictures,
// and blue at 2 keeps the screen below. The function marked() relies on this.
constexpr RgbColour mark_mask_colour = {255, 128, 2};
constexpr RgbColour mark_colour = {250, 10, 90};

// The archive numbers are the ones the screens load by: 1 and 2 for the menu, 3 to 8 for its lit
// buttons, 9 and 10 for the configuration screen, 11 and 12 for the mark.
std::vector<ArchiveInput> screen_pictures() {
  std::vector<ArchiveInput> p;
  p.push_back({1, bmp_of(800, 600, mask_at), "menu mask"});
  p.push_back({2, flat_bmp(800, 600, menu_colour.red, menu_colour.green, menu_colour.blue), "menu"});
  for (int b = 0; b < 6; ++b) {
    const RgbColour c = lit_colour(b);
    p.push_back({3 + b, flat_bmp(800, 600, c.red, c.green, c.blue), "lit"});
  }
  p.push_back({9, flat_bmp(800, 600, 255, 255, 255), "config mask"});
  p.push_back({10, flat_bmp(800, 600, config_colour.red, config_colour.green, config_colour.blue), "config"});
  p.push_back(
      {11, flat_bmp(800, 600, mark_mask_colour.red, mark_mask_colour.green, mark_mask_colour.blue), "mark mask"});
  p.push_back({12, flat_bmp(800, 600, mark_colour.red, mark_colour.green, mark_colour.blue), "mark"});
  return p;
}

Colour colour_of(RgbColour c) { return {c.red, c.green, c.blue}; }
bool same(Colour a, Colour b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

// Returns a copy, so a snapshot stays as it was while the engine goes on drawing.
std::vector<uint8_t> screen_bytes() { return {screen_surface->pixels, screen_surface->pixels + pixel_bytes}; }

void move_to(int x, int y) { handle_mouse_message(msg_mouse_move, pack_position(x, y)); }
// Sends the press and the release, so no key stays down for the next step of a test.
void key(uintptr_t k) {
  handle_key_message(msg_key_down, k);
  handle_key_message(msg_key_up, k);
}

// The centre of a hit region.
void click_region(int i) {
  // A region is left, top, right, bottom. The first menu button, 478 to 702 by 146 to 178, is
  // clicked at (590, 162).
  click_at((hit_regions[i][0] + hit_regions[i][2]) / 2, (hit_regions[i][1] + hit_regions[i][3]) / 2);
}

// The archive is written once for the whole suite, while every test enters its folder anew. A test
// starts with play_until or reset_engine, which clears the engine, and then reads the archive
// index again before a screen is opened.
class Menu : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    game_ = new GameFolder;
    write_archive(*game_, screen_archive, screen_pictures());
  }
  static void TearDownTestSuite() {
    delete game_;
    game_ = nullptr;
  }
  void SetUp() override { in_ = std::make_unique<InFolder>(game_->path()); }
  void TearDown() override {
    reset_engine("");
    // The folder has to be left before the index is read again; otherwise the suite's archive
    // would be found and its index would stay for later tests.
    in_.reset();
    read_archive_index(screen_archive);  // no archive here: the index is empty again
  }

  // A game whose script is `script`, over a noisy background, run until
  // *wait is set; the screen then is kept in `before`.
  void play_until(const std::string& script, const int* wait) {
    // The reset comes first, so settings that a test wants to change must be assigned after this
    // helper returns.
    reset_engine(script);
    read_archive_index(screen_archive);
    // A fixed seed gives the same noise in every run. Noise, unlike a flat colour, shows when a
    // restored area is shifted or left out. The top byte is used because the low bits of such a
    // generator repeat after short periods.
    uint32_t seed = 12345;
    for (size_t i = 0; i < pixel_bytes; ++i) {
      seed = seed * 1664525u + 1013904223u;
      background_buffer[i] = static_cast<uint8_t>(seed >> 24);
    }
    // The frame flag has to be set before the scene is composed, and the result is copied to the
    // screen so that the script starts over a finished picture.
    scene_state.message_frame_shown = 1;
    compose_scene();
    copy_surface(screen_surface, scene_surface);
    ASSERT_GE(run_until(wait, 5000), 0);
    run_ticks(2);
    before_ = screen_bytes();
  }
  void page() { play_until("Hello, menu.#A", &message_waiting); }
  void choices() {
    // The chosen branch leaves its number in flag 1: 1 for "yes", 2 for "no".
    play_until("{#SELECT 2\r\nyes\r\nno\r\n/#FLAG_COPY 1 1\r\n/#FLAG_COPY 1 2\r\n}\r\n", &choice_waiting);
  }

  static GameFolder* game_;
  std::unique_ptr<InFolder> in_;
  std::vector<uint8_t> before_;
};
GameFolder* Menu::game_ = nullptr;

// Right click over choices is not among the cases, because it tries the back label first and has a
// test of its own.
TEST_F(Menu, OpensOverAWaitingPageOrChoicesAndClosesToTheSameScreen) {
  struct Case {
    bool choices;
    bool by_escape;
  };
  for (const Case c : {Case{false, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << "choices " << c.choices << " esc " << c.by_escape);
    c.choices ? choices() : page();
    c.by_escape ? key(key_escape) : right_click_at(10, 10);
    EXPECT_EQ(main_mode(), "menu_level");
    EXPECT_EQ(menu_level, 1);
    // The resume state records which wait the menu interrupted, and closing goes back to that one.
    EXPECT_EQ(resume_state, c.choices ? 2 : 1);
    EXPECT_EQ(menu_opened_by_button, 0);
    // The buttons are not in one column: each has its own left edge, but all are 224 wide and 32
    // high.
    const int left[6] = {478, 490, 503, 516, 530, 542}, top[6] = {146, 193, 241, 288, 335, 381};
    for (int b = 0; b < 6; ++b) {
      EXPECT_EQ(hit_regions[b][0], left[b]);
      EXPECT_EQ(hit_regions[b][1], top[b]);
      EXPECT_EQ(hit_regions[b][2], left[b] + 224);
      EXPECT_EQ(hit_regions[b][3], top[b] + 32);
    }
    // The menu has six buttons, so the seventh region must not keep a place from whatever was on
    // screen before.
    EXPECT_EQ(hit_regions[6][2], 999);  // cleared
    move_to(560, 300);                  // button 3 lit, then out again
    run_ticks(3);
    // Leaving the button before closing makes the menu draw twice more, and the comparison below
    // shows that none of it remains.
    move_to(10, 10);
    run_ticks(3);
    c.by_escape ? key(key_escape) : right_click_at(10, 10);
    EXPECT_EQ(main_mode(), c.choices ? "choice_waiting" : "message_waiting");
    EXPECT_EQ(scene_state.message_frame_shown, 1);
    EXPECT_TRUE(screen_bytes() == before_) << "the screen shown before the menu comes back";
    // Closing must release every picture and null its pointer; other tests read a null first entry
    // as "no menu was opened".
    for (PixelBuffer p : menu_pictures) EXPECT_EQ(p, nullptr);
    if (c.choices) {
      // The menu overwrote the regions of the choices, so they must be set up again. The click at
      // (40, 470) then proves it by picking the first choice.
      EXPECT_EQ(hit_regions[0][1], 458);  // the choice rows again
      run_ticks(3);
      EXPECT_TRUE(screen_bytes() == before_);
      click_at(40, 470);
      run_ticks(20);
      EXPECT_EQ(game_flags[1], 1);
    } else {
      // The screen must also stay the same over the next ticks, not just at the moment of closing.
      run_ticks(3);
      EXPECT_TRUE(screen_bytes() == before_);
    }
  }
}

// Every band is checked near the top, in the middle and on the last row, against the reference
// blend for each byte on its own.
TEST_F(Menu, EachColourByteFollowsTheMaskRule) {
  page();
  right_click_at(10, 10);
  // The scene under the menu is the background (no frame, no characters).
  for (const MaskBand& band : mask_bands)
    for (int y : {20, 300, 599}) {
      const uint8_t* shown = screen_surface->pixels + pixel_offset(band.x, y);
      const uint8_t* scene = background_buffer + pixel_offset(band.x, y);
      // Pixels are stored blue, green, red, so mask and picture are put in that order. At x = 700
      // the three mask values differ, which would expose bytes that share one mask value.
      const uint8_t mask[3] = {band.blue, band.green, band.red};
      const uint8_t picture[3] = {menu_colour.blue, menu_colour.green, menu_colour.red};
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(shown[c], menu_blend_reference(mask[c], picture[c], scene[c]))
            << "x " << band.x << " y " << y << " byte " << c << " mask " << int(mask[c]);
    }
}

// Lighting a button changes the picture for the whole screen, so one pixel outside every button is
// enough to read. Column 550 lies in the band with mask 255, where the picture shows undiluted.
TEST_F(Menu, HoverLightsTheButtonUnderTheMouse) {
  page();
  right_click_at(10, 10);
  const Colour plain = colour_of(menu_colour);
  EXPECT_TRUE(same(pixel_at(screen_surface, 550, 10), plain));
  for (int b = 0; b < 6; ++b) {
    // The bottom left corner belongs to the button: region edges are inclusive.
    move_to(hit_regions[b][0], hit_regions[b][3]);
    run_ticks(1);
    EXPECT_TRUE(same(pixel_at(screen_surface, 550, 10), colour_of(lit_colour(b)))) << "button " << b;
  }
  // One pixel past the right edge of the last button, at (767, 413), is outside all six regions
  // and brings the plain menu back.
  move_to(hit_regions[5][2] + 1, hit_regions[5][3]);
  run_ticks(1);
  EXPECT_TRUE(same(pixel_at(screen_surface, 550, 10), plain));
}

// Lit pictures that differ from the plain one only around their button are
// kept as those rectangles and blended only there; every frame of the menu
// and what the loads leave in staging_pixels are what whole pictures,
// decoded at each open and blended whole, give.
TEST_F(Menu, LitPicturesKeptAsRectanglesShowAsTheWholePicturesWould) {
  GameFolder game;
  auto menu_at = [](int x, int y) {
    return RgbColour{static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(x ^ y), static_cast<uint8_t>(y * 3)};
  };
  std::vector<ArchiveInput> pictures = {{1, bmp_of(800, 600, mask_at), "menu mask"},
                                        {2, bmp_of(800, 600, menu_at), "menu"}};
  const int left[6] = {478, 490, 503, 516, 530, 542}, top[6] = {146, 193, 241, 288, 335, 381};
  for (int b = 0; b < 6; ++b) {
    pictures.push_back({3 + b,
                        bmp_of(800, 600,
                               [&, b](int x, int y) {
                                 const bool lit = x >= left[b] && x <= left[b] + 224 && y >= top[b] && y <= top[b] + 32;
                                 return lit ? lit_colour(b) : menu_at(x, y);
                               }),
                        "lit"});
  }
  write_archive(game, screen_archive, pictures);
  InFolder in(game.path());
  auto frames = [&](bool keep) {
    kept_picture_budget = keep ? kept_picture_default_budget : 0;
    page();
    if (keep) warm_menu_pictures();
    std::vector<std::vector<uint8_t>> shown;
    auto staging = [&] { shown.emplace_back(staging_pixels, staging_pixels + pixel_bytes); };
    for (int open = 0; open < 2; ++open) {
      right_click_at(10, 10);
      shown.push_back(screen_bytes());
      staging();
      EXPECT_EQ(menu_lit_boxes[3].right - menu_lit_boxes[3].left, keep ? 225 : 800) << "kept as rectangles";
      for (int b = 0; b < 6; ++b) {
        move_to(left[b] + 100, top[b] + 10);
        run_ticks(1);
        shown.push_back(screen_bytes());
      }
      move_to(10, 10);
      run_ticks(1);
      shown.push_back(screen_bytes());
      right_click_at(10, 10);
    }
    kept_picture_budget = kept_picture_default_budget;
    return shown;
  };
  const auto whole = frames(false), kept = frames(true);
  ASSERT_EQ(whole.size(), kept.size());
  for (size_t i = 0; i < whole.size(); ++i) EXPECT_TRUE(whole[i] == kept[i]) << "frame " << i;
}

// The name of each case is also the mode it must be in, both before and after the two keys. The
// check before them makes sure that enter really reached the busy state.
TEST_F(Menu, RightClickAndEscDoNothingWhileTheGameIsBusy) {
  struct Case {
    const char* name;
    void (*enter)();
  };
  const Case cases[] = {
      {"script_running", [] {}},
      {"text_printing", [] { ASSERT_GE(run_until(&text_printing), 0); }},
      {"transition_running", [] { switch_mode(mode_transition_running); }},
      {"backlog_open",
       [] {
         ASSERT_GE(run_until(&message_waiting), 0);
         click_at(760, 490);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_engine("#FLAG_COPY 1 1\r\nA first page.#A");
    read_archive_index(screen_archive);
    text_speed = 35;
    scene_state.message_frame_shown = 1;
    c.enter();
    ASSERT_EQ(main_mode(), c.name);
    right_click_at(10, 10);
    key(key_escape);
    EXPECT_EQ(main_mode(), c.name);
    EXPECT_EQ(menu_pictures[0], nullptr);
  }
}

// Flag 3 is set behind the label and flag 2 before it, so 7 and 0 together show a jump to the
// label and not a run through the script from the choices.
TEST_F(Menu, RightClickOverChoicesTriesTheBackLabelFirst) {
  const std::string block = "{#SELECT 2\r\nyes\r\nno\r\n/#FLAG_COPY 1 1\r\n/#FLAG_COPY 1 2\r\n}\r\n";
  // With the label the script goes on there and no menu opens.
  play_until(block + "#FLAG_COPY 2 5\r\n*SCR_BACK:\r\n#FLAG_COPY 3 7\r\n", &choice_waiting);
  right_click_at(10, 10);
  EXPECT_EQ(main_mode(), "script_running");
  run_ticks(20);
  EXPECT_EQ(game_flags[3], 7);
  EXPECT_EQ(game_flags[2], 0);
  EXPECT_EQ(menu_pictures[0], nullptr);
  // Without it the box says so and the menu opens.
  choices();
  const int boxes = headless_message_box_count();
  right_click_at(10, 10);
  EXPECT_EQ(headless_message_box_count(), boxes + 1);
  EXPECT_EQ(menu_level, 1);
  EXPECT_EQ(resume_state, 2);
}

// The view keeps the menu level at 1 but ignores hover and left clicks. The next right click goes
// straight back to the game, not to the menu.
TEST_F(Menu, TheSceneViewShowsTheSceneUntilTheNextRightClick) {
  page();
  right_click_at(10, 10);
  click_region(0);
  EXPECT_EQ(scene_view_open, 1);
  EXPECT_EQ(menu_level, 1);
  EXPECT_EQ(scene_state.message_frame_shown, 0);
  // Equal to the bare background: neither the menu, the message frame nor the text may be left on
  // screen.
  EXPECT_EQ(std::memcmp(screen_surface->pixels, background_buffer, pixel_bytes), 0);
  move_to(560, 300);
  run_ticks(3);
  click_at(560, 300);  // would open the configuration screen without the view
  run_ticks(3);
  EXPECT_EQ(menu_level, 1);
  EXPECT_EQ(std::memcmp(screen_surface->pixels, background_buffer, pixel_bytes), 0);
  right_click_at(10, 10);
  EXPECT_EQ(main_mode(), "message_waiting");
  EXPECT_EQ(scene_view_open, 0);
  EXPECT_TRUE(screen_bytes() == before_);
}

// The mark places of each row, in value order.
struct MarkRow {
  // Points at the live setting, so a row can be checked again after each click. Place k belongs to
  // the value first_value + k: text speed 3 is marked at the third place, (474, 238).
  int32_t* setting;
  int first_value;
  std::vector<std::pair<int, int>> places;
};
std::vector<MarkRow> mark_rows() {
  return {{&window_mode, 0, {{300, 189}, {491, 189}}},
          {&text_speed_choice, 1, {{299, 238}, {388, 238}, {474, 238}, {562, 238}}},
          {&effect_choice, 1, {{299, 289}, {388, 289}, {475, 289}}},
          {&audio_off, 0, {{299, 339}, {380, 339}}}};
}

// Whether the mark stands at (x, y): its whole 80 x 29 rectangle shows the
// mark blended through its mask over the screen's picture.
bool marked(int x, int y) {
  // Built from the three mask values of the mark: the mark's red, a green blended at 128, and the
  // blue of the configuration picture.
  const Colour want = {mark_colour.red, blend_reference(128, mark_colour.green, config_colour.green),
                       config_colour.blue};
  return pixels_not(screen_surface, want, x, y, x + 80, y + 29) == 0;
}

// Checks every row: exactly the place of its current value is marked.
::testing::AssertionResult marks_follow_settings() {
  // Checks for missing marks as well as surplus ones. A setting that matches none of its places
  // must leave its whole row unmarked.
  for (const MarkRow& row : mark_rows())
    for (size_t k = 0; k < row.places.size(); ++k) {
      const bool want = *row.setting == row.first_value + static_cast<int>(k);
      if (marked(row.places[k].first, row.places[k].second) != want)
        return ::testing::AssertionFailure() << "place " << row.places[k].first << "," << row.places[k].second
                                             << " marked " << !want << " with the setting at " << *row.setting;
    }
  return ::testing::AssertionSuccess();
}

// Needs a waiting game without a back label, since the right click has to open the menu before its
// fourth button can be clicked.
void open_config() {
  right_click_at(10, 10);
  click_region(3);
}

TEST_F(Menu, ConfigurationButtonsChangeTheirSettingAndMoveTheMark) {
  page();
  // Set after page(), which resets the engine, and before the screen opens, so that its first
  // drawing already has to show these values. The current music is 7 so that switching the sound
  // on has a piece to request.
  text_speed_choice = 3;
  effect_choice = 1;
  audio_off = 0;
  window_mode = 1;
  scene_state.current_bgm = 7;
  open_config();
  ASSERT_EQ(menu_level, 2);
  EXPECT_TRUE(same(pixel_at(screen_surface, 10, 10), colour_of(config_colour)));
  EXPECT_TRUE(marks_follow_settings());
  // Two window modes, four text speeds, three effects, two sound settings and the back button, in
  // the order of the region numbers.
  const int rects[12][4] = {{333, 187, 496, 219}, {518, 187, 621, 219}, {333, 236, 391, 268}, {421, 236, 478, 268},
                            {508, 236, 565, 268}, {595, 236, 653, 268}, {333, 287, 391, 319}, {421, 287, 478, 319},
                            {508, 287, 565, 319}, {333, 337, 391, 369}, {421, 337, 478, 369}, {548, 398, 682, 430}};
  for (int b = 0; b < 12; ++b)
    for (int e = 0; e < 4; ++e) EXPECT_EQ(hit_regions[b][e], rects[b][e]) << b;
  struct Case {
    int button;
    int32_t* setting;
    int value;
    int* working;  // a value the setting puts into effect, or null
    int working_value;
  };
  // The order makes every click change its setting. Effect button 6 comes after 7 and 8, so it has
  // to undo what they switched on, and sound goes off before it comes on.
  const Case cases[] = {
      {0, &window_mode, 0, &fullscreen_active, 1}, {1, &window_mode, 1, &fullscreen_active, 0},
      {2, &text_speed_choice, 1, &text_speed, 99}, {3, &text_speed_choice, 2, &text_speed, 5},
      {4, &text_speed_choice, 3, &text_speed, 20}, {5, &text_speed_choice, 4, &text_speed, 35},
      {7, &effect_choice, 2, &software_fade, 1},   {8, &effect_choice, 3, &effects_off, 1},
      {6, &effect_choice, 1, &effects_off, 0},     {10, &audio_off, 1, nullptr, 0},
      {9, &audio_off, 0, &requested_bgm, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "button " << c.button);
    // Cleared before each click, so the 7 expected from button 9 can only come from that click.
    requested_bgm = 0;
    // Clicks the bottom left corner; the back button below is clicked at its top right one, so
    // both kinds of edge are tested as inclusive.
    click_at(rects[c.button][0], rects[c.button][3]);  // the rectangles' corners count
    EXPECT_EQ(*c.setting, c.value);
    if (c.working) {
      EXPECT_EQ(*c.working, c.working_value);
    }
    EXPECT_EQ(menu_level, 2);
    EXPECT_TRUE(marks_follow_settings());
  }
  EXPECT_EQ(software_fade, 0);
  EXPECT_EQ(effects_off, 0);
  click_at(rects[11][2], rects[11][1]);  // back
  // The back button leaves the menu as well and returns directly to the waiting page.
  EXPECT_EQ(main_mode(), "message_waiting");
  EXPECT_TRUE(screen_bytes() == before_);
  EXPECT_EQ(menu_pictures[3], nullptr);
}

// Done over choices, so the way back has to restore that wait and not a page.
TEST_F(Menu, RightClickOnTheConfigurationScreenReturnsToTheGame) {
  choices();
  open_config();
  ASSERT_EQ(menu_level, 2);
  click_at(10, 10);  // outside every button: nothing
  EXPECT_EQ(menu_level, 2);
  right_click_at(10, 10);
  EXPECT_EQ(main_mode(), "choice_waiting");
  EXPECT_TRUE(screen_bytes() == before_);
}

// Text speed and effect count from 1, so after the reset neither matches a place and their rows
// stay empty. Window mode and sound count from 0 and show their first place.
TEST_F(Menu, AfterFlagInitOnlyTheFullScreenAndMusicOnMarksShow) {
  play_until("#FLAG_INIT\r\nAfter the reset.#A", &message_waiting);
  open_config();
  ASSERT_EQ(menu_level, 2);
  EXPECT_TRUE(marked(300, 189));
  EXPECT_TRUE(marked(299, 339));
  for (const MarkRow& row : mark_rows())
    for (const auto& place : row.places)
      if (place != std::pair{300, 189} && place != std::pair{299, 339}) {
        EXPECT_FALSE(marked(place.first, place.second)) << place.first << "," << place.second;
      }
}

// The save screen's labels are blended over themselves frame after frame:
// the hover step says it changed the screen exactly in the frames whose
// pixels moved, so the labels settle once the blend has and not before, and
// each change of the slot under the pointer moves them again.
TEST_F(Menu, TheSlotScreenSaysItChangedTheScreenExactlyWhileItsLabelsMove) {
  page();
  right_click_at(10, 10);
  click_region(1);
  ASSERT_EQ(save_screen_open, 1);
  const auto centre = [](int slot) {
    return std::pair{(hit_regions[slot][0] + hit_regions[slot][2]) / 2,
                     (hit_regions[slot][1] + hit_regions[slot][3]) / 2};
  };
  const struct {
    const char* what;
    std::pair<int, int> at;
  } cases[] = {{"slot 5", centre(5)}, {"slot 8", centre(8)}, {"no slot", {5, 5}}, {"slot 5 again", centre(5)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    move_to(c.at.first, c.at.second);
    int frames = 0;
    for (bool settled = false; !settled; ++frames) {
      ASSERT_LT(frames, 5000) << "the labels never settled";
      const std::vector<uint8_t> before = screen_bytes();
      const int said = slot_hover();
      ASSERT_EQ(said, screen_bytes() != before ? 1 : 0) << "frame " << frames;
      settled = said == 0;
    }
    // The hover's change moved the pixels; once settled they stay.
    EXPECT_GE(frames, 2);
    const std::vector<uint8_t> settled = screen_bytes();
    EXPECT_EQ(slot_hover(), 0);
    EXPECT_TRUE(screen_bytes() == settled);
  }
}

}  // namespace
