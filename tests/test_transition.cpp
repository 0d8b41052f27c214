// Transitions and effects on the virtual clock: frames, waits, what the
// window shows along the way and what stays behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/state.h"
#include "graphics/blend.h"
#include "graphics/scene.h"
#include "graphics/surfaces.h"
#include "graphics/transition.h"
#include "script/script.h"
#include "support/pictures.h"

namespace {

constexpr uint32_t old_colour = 0x102030, new_colour = 0xF0E0D0;

void fill(Surface* s, uint32_t rgb) {
  for (size_t i = 0; i < pixel_bytes; i += 4) {
    s->pixels[i] = static_cast<uint8_t>(rgb);
    s->pixels[i + 1] = static_cast<uint8_t>(rgb >> 8);
    s->pixels[i + 2] = static_cast<uint8_t>(rgb >> 16);
    s->pixels[i + 3] = 0;
  }
  surface_touch(s);
}

// What each frame wait saw: its length and the window at that moment.
struct Frame {
  int ms;
  int new_in_row;     // pixels of window row 300 that show the new scene
  int new_in_column;  // pixels of window column 400 that do
  uint32_t centre;    // the window's pixel at (400, 300)
};
std::vector<Frame> frames;

void record(int ms) {
  Frame f{ms, 0, 0, pixel_at(window_dc->pixels, 400, 300)};
  for (int x = 0; x < 800; ++x) f.new_in_row += pixel_at(window_dc->pixels, x, 300) == new_colour;
  for (int y = 0; y < 600; ++y) f.new_in_column += pixel_at(window_dc->pixels, 400, y) == new_colour;
  frames.push_back(f);
}

class Transition : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_surfaces();
    static Surface* window = surface_create();
    window_dc = window;
    effect_delay_ms = 30;
    fill(saved_surface, old_colour);
    fill(screen_surface, old_colour);
    fill(window_dc, 0);
    fill(scene_surface, new_colour);
    frames.clear();
    effect_wait_observer = record;
  }
  void TearDown() override {
    effect_wait_observer = nullptr;
    window_dc = nullptr;
  }
  // Runs one transition; returns its virtual duration.
  uint32_t run(int number) {
    transition_number = number;
    switch_mode(mode_transition_running);
    const uint32_t start = plat_time_ms();
    transition_step();
    return plat_time_ms() - start;
  }
  void expect_ended() {
    EXPECT_EQ(std::memcmp(screen_surface->pixels, scene_pixels, pixel_bytes), 0);
    EXPECT_EQ(script_running, 1);
    EXPECT_EQ(transition_running, 0);
  }
};

TEST_F(Transition, EveryNumberRunsItsFramesAndEndsOnTheScene) {
  struct Case {
    int number;
    int frames;
    int wait;
  } const cases[] = {
      {0, 0, 0},    {3, 21, 30},  {11, 90, 15}, {12, 89, 15}, {13, 69, 15}, {14, 70, 15}, {21, 11, 15},
      {22, 10, 15}, {23, 11, 15}, {24, 10, 15}, {1, 0, 0},    {9, 0, 0},    {25, 0, 0},   {-3, 0, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    const uint32_t duration = run(c.number);
    ASSERT_EQ(frames.size(), static_cast<size_t>(c.frames)) << c.number;
    for (const Frame& f : frames) EXPECT_EQ(f.ms, c.wait) << c.number;
    EXPECT_EQ(duration, static_cast<uint32_t>(c.frames * c.wait)) << c.number;
    expect_ended();
    if (c.frames && c.number < 20) {
      EXPECT_EQ(pixel_at(window_dc->pixels, 0, 599), new_colour) << c.number;
    }
  }
}

TEST_F(Transition, SkippingOrEffectsOffCut) {
  for (int* flag : {&skip_mode, &effects_off}) {
    SetUp();
    *flag = 1;
    EXPECT_EQ(run(11), 0u);
    EXPECT_TRUE(frames.empty());
    expect_ended();
    *flag = 0;
  }
}

TEST_F(Transition, SoftWipeBandsFillOneFrameAfterAnother) {
  run(11);
  // Before frame f the window shows f - 1 frames: band b of ten columns
  // holds min(f - 1 - b, 10) new columns once f - 1 > b.
  for (int f = 1; f <= 90; ++f) {
    int want = 0;
    for (int b = 0; b < 80; ++b) want += std::clamp(f - 1 - b, 0, 10);
    ASSERT_EQ(frames[f - 1].new_in_row, want) << "frame " << f;
  }
  SetUp();
  run(13);  // bottom to top
  EXPECT_EQ(frames[1].new_in_column, 1);
  EXPECT_EQ(frames[2].new_in_column, 3);
  EXPECT_EQ(pixel_at(window_dc->pixels, 400, 599), new_colour);
}

TEST_F(Transition, BlindsOpenOneLineOfEachBandAPhase) {
  run(21);
  for (int p = 1; p < 11; ++p) EXPECT_EQ(frames[p].new_in_row, std::min(80 * p, 800)) << p;
  SetUp();
  run(24);
  // Phase 10 reaches 59 rows (10 to 590), each later phase 60; row 0 is
  // left to the ending.
  for (int p = 1; p < 10; ++p) EXPECT_EQ(frames[p].new_in_column, 60 * p - 1) << p;
}

TEST_F(Transition, RandomChoicesFollowTheRemainderOfTwenty) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    SetUp();
    const uint32_t state = random_state;
    const int r = random_value() % 20;
    random_state = state;
    run(10);
    const size_t want = r <= 5 ? 90 : r <= 10 ? 89 : r <= 15 ? 69 : 70;
    EXPECT_EQ(frames.size(), want) << r;
    SetUp();
    const uint32_t state2 = random_state;
    const int r2 = random_value() % 20;
    random_state = state2;
    run(20);
    // 21 and 22 open columns: 80 or 79 pixels of a row after one phase; 23
    // and 24 open rows, and a row is then all old or all new.
    const bool columns = r2 <= 10;
    EXPECT_EQ(frames.size(), r2 <= 5 || (r2 >= 11 && r2 <= 15) ? 11u : 10u) << r2;
    EXPECT_EQ(frames[1].new_in_row == 80 || frames[1].new_in_row == 79, columns) << r2;
  }
}

TEST_F(Transition, SoftwareFadeBlendsPreviousSceneAndScene) {
  software_fade = 1;
  std::memset(previous_scene, 40, pixel_bytes);
  fill(scene_surface, 0xC8C8C8);
  run(3);
  software_fade = 0;
  ASSERT_EQ(frames.size(), 16u);
  // Each wait sees the frame before it: first the old screen.
  EXPECT_EQ(frames[0].centre, old_colour);
  for (int k = 1; k < 16; ++k) {
    const uint32_t v = blend_reference(60 + 12 * (k - 1), 200, 40);
    EXPECT_EQ(frames[k].centre, v << 16 | v << 8 | v) << k;
  }
  const uint32_t last = blend_reference(240, 200, 40);
  EXPECT_EQ(pixel_at(blend_pixels, 0, 0), last << 16 | last << 8 | last);
  expect_ended();
}

TEST_F(Transition, ConstantAlphaFadeBlendsOntoItsOwnLastFrame) {
  fill(screen_surface, 0x000000);
  fill(saved_surface, 0x000000);
  fill(scene_surface, 0xFF64C8);
  run(3);
  const int alphas[] = {0, 12, 25, 38, 51, 63, 76, 89, 102, 114, 127, 140, 153, 165, 178, 191, 204, 216, 229, 242, 255};
  int red = 0, green = 0, blue = 0;
  for (int k = 0; k < 21; ++k) {
    EXPECT_EQ(frames[k].centre, static_cast<uint32_t>(red << 16 | green << 8 | blue)) << k;
    const int a = alphas[k];
    // Nearest integer of (source * a + destination * (255 - a)) / 255.
    red = (2 * (255 * a + red * (255 - a)) + 255) / 510;
    green = (2 * (100 * a + green * (255 - a)) + 255) / 510;
    blue = (2 * (200 * a + blue * (255 - a)) + 255) / 510;
  }
  EXPECT_EQ(pixel_at(window_dc->pixels, 0, 0), 0xFF64C8u);
  expect_ended();
}

// ------------------------------------------------------------------ EFFECT

class Effect : public Transition {
 protected:
  uint32_t effect(const char* arguments) {
    set_script_text(arguments);
    const uint32_t start = plat_time_ms();
    cmd_effect(read_arguments(command_rows[find_command("EFFECT")]));
    return plat_time_ms() - start;
  }
};

TEST_F(Effect, EachEffectWaitsItsFramesAndRestoresTheScreen) {
  struct Case {
    const char* arguments;
    int frames;
    int wait;
  } const cases[] = {
      {"1 255 255 255", 1, 50}, {"-4 1 2 3", 1, 50}, {"2", 4, 80}, {"3", 13, 60}, {"4", 4, 80}, {"5", 13, 60},
  };
  for (const Case& c : cases) {
    SetUp();
    scene_state = SceneState{};
    std::memset(background_buffer, 0x55, pixel_bytes);
    EXPECT_EQ(effect(c.arguments), static_cast<uint32_t>(c.frames * c.wait)) << c.arguments;
    ASSERT_EQ(frames.size(), static_cast<size_t>(c.frames)) << c.arguments;
    EXPECT_EQ(pixel_at(window_dc->pixels, 300, 300), old_colour) << c.arguments;
    EXPECT_EQ(scene_state.message_frame_shown, 1) << c.arguments;
    EXPECT_EQ(pixel_at(scene_pixels, 0, 0), 0x555555u) << "the scene is composed again";
    EXPECT_EQ(pixel_at(screen_surface->pixels, 0, 0), old_colour);
  }
}

TEST_F(Effect, FlashReadsGreenBlueRed) {
  effect("0 255 0 0");
  EXPECT_EQ(frames[0].centre, 0x00FF00u);
  SetUp();
  effect("1 1 2 259");
  EXPECT_EQ(frames[0].centre, 0x030102u) << "low 8 bits of each";
}

TEST_F(Effect, ShakesAndSwaysMoveTheSceneAndLeaveTheEdges) {
  // Rows of the scene told apart by their value; each effect composes the
  // scene again at its end, so the rows are the background.
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) std::memset(background_buffer + pixel_offset(x, y), y % 251, 3);
  scene_state = SceneState{};
  compose_scene();
  fill(window_dc, 0x0000FF);
  effect_wait_observer = [](int) { frames.push_back({0, 0, 0, pixel_at(window_dc->pixels, 5, 25)}); };
  effect("2");
  auto grey = [](int v) { return static_cast<uint32_t>(v << 16 | v << 8 | v); };
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0].centre, grey(45));  // shown 20 up
  EXPECT_EQ(frames[1].centre, grey(5));   // 20 down
  EXPECT_EQ(frames[2].centre, grey(35));  // 10 up
  EXPECT_EQ(frames[3].centre, grey(15));  // 10 down
  frames.clear();
  fill(window_dc, 0x0000FF);
  effect("3");
  ASSERT_EQ(frames.size(), 13u);
  // Window (5, 25) shows scene (5 - x, 25 - y), or keeps what it showed.
  EXPECT_EQ(frames[0].centre, grey(25));  // (-30, 0)
  EXPECT_EQ(frames[2].centre, grey(5));   // (-10, 20)
  EXPECT_EQ(frames[3].centre, grey(5)) << "(0, 30) uncovers row 25";
  EXPECT_EQ(frames[6].centre, grey(5)) << "(30, 0) uncovers column 5";
  EXPECT_EQ(frames[9].centre, grey(55));  // (0, -30)
}

TEST_F(Effect, RandomSwayTakesEachPointFromTheGeneratorModuloTwelve) {
  effect_wait_observer = [](int) { frames.push_back({0, 0, 0, pixel_at(window_dc->pixels, 100, 100)}); };
  const int xs[13] = {-30, -20, -10, 0, 10, 20, 30, 20, 10, 0, -10, -20, -30};
  const int ys[13] = {0, 10, 20, 30, 20, 10, 0, -10, -20, -30, -20, -10, 0};
  for (uint32_t seed : {1u, 0x12345678u}) {
    // Scene pixel (x, y) holds blue x and green y (low bytes), so the
    // window's pixel (100, 100) tells the offset the scene is shown at. The
    // effect composes the scene again at its end: it is made for each run.
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x) {
        uint8_t* p = scene_surface->pixels + pixel_offset(x, y);
        p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = 0;
      }
    surface_touch(scene_surface);
    frames.clear();
    random_state = seed;
    effect("5");
    ASSERT_EQ(frames.size(), 13u) << seed;
    uint32_t state = seed;
    for (int i = 0; i < 13; ++i) {
      state = state * 214013u + 2531011u;
      const int k = static_cast<int>((state >> 16) & 0x7FFF) % 12;
      const uint32_t shown = static_cast<uint32_t>((100 - ys[k]) << 8 | (100 - xs[k]));
      EXPECT_EQ(frames[i].centre, shown) << "seed " << seed << " frame " << i << " point " << k;
    }
    EXPECT_EQ(random_state, state) << "one draw a frame";
  }
}

TEST_F(Effect, SixOrMoreDrawsNothingAndReadsOnlyItsNumber) {
  scene_state.message_frame_shown = 0;
  EXPECT_EQ(effect("7 1 2 3"), 0u);
  EXPECT_TRUE(frames.empty());
  EXPECT_EQ(read_int_arg(), 1);
  EXPECT_EQ(scene_state.message_frame_shown, 0);
  EXPECT_EQ(pixel_at(window_dc->pixels, 0, 0), 0u);
}

}  // namespace

namespace {

// What a PNG written by velmora-replay shows at (x, y).
uint32_t png_pixel(const std::string& png, int x, int y) {
  static Surface* s = surface_create();
  if (!plat_decode_picture(reinterpret_cast<const uint8_t*>(png.data()), png.size(), s)) return 0xDEADBEEF;
  return pixel_at(s->pixels, x, y);
}

TEST(TransitionReplay, ShotsBeforeAndAfterACrossFade) {
  GameFolder game;
  write_archive(game, 11, {{1, flat_bmp(800, 600, 0, 0, 200), "background"}});
  // A character 300 pixels wide: opaque left half, half-transparent right.
  std::string mask = flat_bmp(300, 600, 255, 255, 255);
  for (int y = 0; y < 600; ++y) std::memset(&mask[54 + y * 900 + 450], 128, 450);
  write_archive(game, 20, {{0, mask, "mask"}, {1, flat_bmp(300, 600, 200, 100, 0), "character"}});
  game.script("s_00.kvo",
              "#LOAD_BACK_CG 1 0\r\n#CG_COPY 0\r\n#WAIT 100\r\n"
              "#LOAD_CHAR1_CG 20 1 100 0 0\r\n#CG_COPY 3\r\n#WAIT 100\r\n");
  const ReplayOutcome r = run_replay(game,
                                     "until timer_waiting\nshot before.png\nstate before.json\n"
                                     "until not timer_waiting\nuntil timer_waiting\nstate after.json\n"
                                     "shot after.png\nsurface saved_surface saved.png\n");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  EXPECT_EQ(png_pixel(r.output("before.png"), 150, 300), 0x0000C8u);
  // 21 frames of 30 ms between the two waits.
  EXPECT_GE(json_number(r.output("after.json"), "t") - json_number(r.output("before.json"), "t"), 100 + 630);
  const std::string after = r.output("after.png");
  EXPECT_EQ(png_pixel(after, 50, 300), 0x0000C8u);
  EXPECT_EQ(png_pixel(after, 150, 300), 0xC86400u);
  // Red 200 over 0 at 128 truncates to 100; blue 0 over 200 to 99.
  EXPECT_EQ(png_pixel(after, 350, 300), 0x643263u);
  EXPECT_EQ(png_pixel(r.output("saved.png"), 150, 300), 0x0000C8u) << "the old screen";
}

TEST(TransitionReplay, SoftwareFadeLeavesItsLastFrameInTheBlendSurface) {
  GameFolder game;
  write_archive(game, 11, {{1, flat_bmp(800, 600, 0, 0, 200), "old"}, {2, flat_bmp(800, 600, 200, 100, 0), "new"}});
  // The transition setting "software cross-fade", in a window.
  game.system_data("effect_choice=2 window_mode=1");
  game.script("s_00.kvo",
              "#SYS_LOAD\r\n#LOAD_BACK_CG 1 0\r\n#CG_COPY 0\r\n#WAIT 100\r\n"
              "#LOAD_BACK_CG 2 0\r\n#CG_COPY 3\r\n#WAIT 100\r\n");
  const ReplayOutcome r = run_replay(game,
                                     "until timer_waiting\nshot before.png\nstate before.json\n"
                                     "until not timer_waiting\nuntil timer_waiting\nstate after.json\n"
                                     "surface blend_surface during.png\nshot after.png\n");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  EXPECT_EQ(json_number(r.output("before.json"), "software_fade"), 1);
  EXPECT_EQ(png_pixel(r.output("before.png"), 400, 300), 0x0000C8u);
  // 16 frames of 15 ms between the two waits.
  EXPECT_GE(json_number(r.output("after.json"), "t") - json_number(r.output("before.json"), "t"), 100 + 240);
  // The last frame blends the new scene at 240/255 over the old one.
  const uint32_t last = static_cast<uint32_t>(blend_reference(240, 200, 0)) << 16 |
                        static_cast<uint32_t>(blend_reference(240, 100, 0)) << 8 | blend_reference(240, 0, 200);
  EXPECT_EQ(png_pixel(r.output("during.png"), 400, 300), last);
  EXPECT_EQ(png_pixel(r.output("after.png"), 400, 300), 0xC86400u) << "the ending shows the new scene";
}

}  // namespace
