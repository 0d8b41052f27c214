// The layered scene: commands on SceneState, composition against a plain
// per-pixel rendering of the rules, character moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "commands/commands.h"
#include "core/state.h"
#include "graphics/archive.h"
#include "graphics/blend.h"
#include "graphics/scene.h"
#include "graphics/surfaces.h"
#include "graphics/transition.h"
#include "script/script.h"
#include "support/pictures.h"

namespace {

// The same seed gives the same buffer on every run. The sum wraps at 32 bits, and the top byte is
// taken because the low bits of such a generator repeat after short periods.
void fill_noise(uint8_t* buffer, uint32_t seed) {
  for (size_t i = 0; i < pixel_bytes; ++i) {
    seed = seed * 1664525u + 1013904223u;
    buffer[i] = static_cast<uint8_t>(seed >> 24);
  }
}

// A mask with transparent, opaque and soft regions, and noise in between;
// rows end at different columns and some are wholly transparent. Measured
// like a loaded mask.
void fill_mask(uint8_t* mask, MaskColumns& columns, uint32_t seed) {
  fill_noise(mask, seed);
  for (size_t i = 0; i < pixel_bytes; ++i) {
    // Four bytes to a pixel and 3200 to a row, counted in storage order. In row 151, which is odd,
    // noise ends before column 601 (600 + 151 % 150); even rows not divisible by 7 keep it to
    // column 799.
    const size_t x = i / 4 % 800, row = i / 3200;
    if (x < 200 || row % 7 == 0 || (row % 2 == 1 && x >= 600 + row % 150)) mask[i] = 0;
    else if (x < 400) mask[i] = 255;
  }
  // Measuring comes last, since the columns must describe the mask after its regions are cut out.
  measure_mask(mask, columns);
}

// scene_pixels as the rules describe them, pixel by pixel in screen
// coordinates, every blend through the formula.
std::vector<uint8_t> rendered(const uint8_t* base) {
  std::vector<uint8_t> s(base, base + pixel_bytes);
  auto layer = [&](const uint8_t* picture, const uint8_t* mask, int x, int y) {
    for (int sy = 0; sy < 600; ++sy)
      for (int sx = 0; sx < 800; ++sx) {
        // Widened before adding: with an offset of 2147483647, sx = 1 would already overflow an
        // int.
        const long long tx = static_cast<long long>(sx) + x, ty = static_cast<long long>(sy) + y;
        // Offsets of -799 and 599 leave one source pixel on the screen, (799, 0), which lands on
        // (0, 599). An offset of 800 leaves none.
        if (tx < 0 || tx > 799 || ty < 0 || ty > 599) continue;
        uint8_t* target = &s[pixel_offset(static_cast<int>(tx), static_cast<int>(ty))];
        // The fourth byte of a pixel keeps the base's value. The tests compare whole buffers, so
        // the composition has to carry it over as well.
        for (int c = 0; c < 3; ++c) {
          // Each colour channel has its own mask byte, so one pixel can be opaque in blue and soft
          // in red.
          const int m = mask[pixel_offset(sx, sy) + c], p = picture[pixel_offset(sx, sy) + c];
          if (m == 255) target[c] = static_cast<uint8_t>(p);
          else if (m != 0) target[c] = blend_reference(m, p, target[c]);
        }
      }
  };
  const SceneState& st = scene_state;
  // An event picture leaves out both the characters and the filter; only the message frame below
  // still applies.
  if (st.event_key <= 0) {
    if (st.char1_archive > 0) {
      layer(char1_picture, char1_mask, st.char1_x, st.char1_y);
      // Nested on purpose: the second character is drawn over the first, and not at all when the
      // first is absent.
      if (st.char2_archive > 0) layer(char2_picture, char2_mask, st.char2_x, st.char2_y);
    }
    // The filter runs after the characters and before the frame, so it tints the characters but
    // never the frame.
    if (st.filter_mode == 1)
      for (size_t i = 0; i < pixel_bytes; i += 4) {
        s[i] = blend_reference(st.filter_strength, st.filter_blue, s[i]);
        s[i + 1] = blend_reference(st.filter_strength, st.filter_green, s[i + 1]);
        s[i + 2] = blend_reference(st.filter_strength, st.filter_red, s[i + 2]);
      }
  }
  if (st.message_frame_shown == 1)
    for (int y = 430; y < 600; ++y)
      for (int x = 0; x < 800; ++x)
        for (int c = 0; c < 3; ++c) {
          const int at = pixel_offset(x, y) + c, m = message_frame_mask[at];
          // The frame's mask has wider ends than a character's: 252 to 255 copy the picture, 0 to
          // 3 leave the scene, and only 4 to 251 blend.
          if (m >= 252) s[at] = message_frame_picture[at];
          else if (m > 3) s[at] = blend_reference(m, message_frame_picture[at], s[at]);
        }
  return s;
}

// Gives every test its own noise for each picture and mask. The seeds differ, so reading the wrong
// buffer changes the result.
class Scene : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_surfaces();
    fill_noise(background_buffer, 1);
    fill_noise(char1_picture, 2);
    fill_mask(char1_mask, char1_mask_columns, 3);
    fill_noise(char2_picture, 4);
    fill_mask(char2_mask, char2_mask_columns, 5);
    fill_noise(message_frame_picture, 6);
    fill_noise(message_frame_mask, 7);
  }
  // Runs the handler on the arguments, read as the interpreter reads them
  // for the handler's row.
  void command(CommandHandler handler, const char* arguments) {
    set_script_text(arguments);
    // The handler's index in command_handlers also picks its row in command_rows, so the two
    // tables must keep the same order. The script text holds only the arguments, without the
    // command's name.
    const auto row = std::find(std::begin(command_handlers), std::end(command_handlers), handler);
    // A fatal failure returns from this helper only; the calling test goes on.
    ASSERT_NE(row, std::end(command_handlers));
    handler(read_arguments(command_rows[row - std::begin(command_handlers)]));
  }
};

struct ComposeCase {
  const char* name;
  SceneState state;
};

TEST_F(Scene, CompositionFollowsTheLayerRules) {
  // Fields: back, c1 archive, key, x, y, c2 archive, key, x, y, reserved,
  // event archive, key, bgm, frame, day, reserved, filter mode, b, g, r, strength.
  const ComposeCase cases[] = {
      {"background only", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"two characters, filter, frame", {1, 20, 1, 0, 0, 21, 1, 37, -23, 0, 0, 0, 0, 1, 0, 0, 1, 10, 200, 77, 128}},
      {"offsets at the edges", {1, 20, 1, -799, 599, 21, 1, 799, -599, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"offsets of 800 draw nothing", {1, 20, 1, 800, 0, 21, 1, -800, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"y of 100 cuts the bottom lines", {1, 20, 1, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"huge offsets", {1, 20, 1, 2147483647, -2147483647, 21, 1, -2147483647, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"layer 2 without layer 1", {1, 0, 0, 0, 0, 21, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"filter strength 0", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 255, 255, 255, 0}},
      {"filter strength 255", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 3, 255}},
      {"filter out of range", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 300, -7, 1000, 400}},
      {"filter mode 2 is off", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 200}},
  };
  for (const ComposeCase& c : cases) {
    scene_state = c.state;
    compose_scene();
    const std::vector<uint8_t> want = rendered(background_buffer);
    EXPECT_EQ(std::memcmp(scene_pixels, want.data(), pixel_bytes), 0) << c.name;
  }
  // Spot values of the rules themselves.
  scene_state = cases[8].state;
  compose_scene();
  EXPECT_EQ(pixel_at(scene_pixels, 5, 5), 0x030201u) << "strength 255 gives the flat colour";
}

TEST_F(Scene, EventPictureReplacesLayersButKeepsTheFrame) {
  GameFolder game;
  write_archive(game, 20, {{3, flat_bmp(800, 600, 200, 100, 50), "event"}});
  InFolder in(game.path());
  read_archive_index(20);
  for (int frame : {0, 1}) {
    // Characters and a full-strength filter are set as well, so that either one leaking into an
    // event scene would show.
    scene_state = {1, 20, 1, 0, 0, 21, 1, 0, 0, 0, 20, 3, 0, frame, 0, 0, 1, 9, 9, 9, 255};
    compose_scene();
    std::vector<uint8_t> base(pixel_bytes);
    // The picture arrives in staging_pixels, a shared buffer, and is copied out at once to serve
    // as the base.
    load_picture(20, 3);
    std::memcpy(base.data(), staging_pixels, pixel_bytes);
    const std::vector<uint8_t> want = rendered(base.data());
    EXPECT_EQ(std::memcmp(scene_pixels, want.data(), pixel_bytes), 0) << "frame " << frame;
    EXPECT_EQ(pixel_at(scene_pixels, 10, 10), 0xC86432u);
  }
}

TEST_F(Scene, LoadCommandsClearTheFieldsTheyReplace) {
  GameFolder game;
  write_archive(game, 11, {{4, flat_bmp(8, 8, 1, 1, 1), "bg"}});
  write_archive(game, 20, {{0, flat_bmp(8, 8, 2, 2, 2), "mask"}, {7, flat_bmp(8, 8, 3, 3, 3), "pic"}});
  InFolder in(game.path());
  read_archive_index(11);
  read_archive_index(20);
  // Set before any LOAD command, so that the checks at the end can tell whether it survived all of
  // them.
  command(cmd_filter_mode, "1 10 20 30 40");
  command(cmd_load_back_cg, "4 1");
  EXPECT_EQ(pixel_at(background_buffer, 0, 0), 0x010101u);
  command(cmd_load_char1_cg, "20 7 -5 6 0");
  EXPECT_EQ(pixel_at(char1_picture, 0, 0), 0x030303u);
  // The mask comes from key 0 of the archive that holds the picture.
  EXPECT_EQ(pixel_at(char1_mask, 0, 0), 0x020202u);
  // Measured as it is loaded: the top 8 lines show columns 0-7, the rest nothing.
  EXPECT_EQ(char1_mask_columns.first[599], 0);
  // Row 599 of the storage is the top line of the screen. The end column is exclusive: 8 for
  // columns 0 to 7.
  EXPECT_EQ(char1_mask_columns.last[599], 8);
  // A row with nothing to show has its first column at or past its last, so the order is checked
  // and not exact values.
  EXPECT_GE(char1_mask_columns.first[591], char1_mask_columns.last[591]);
  command(cmd_load_char2_cg, "20 7 8 9 1");
  EXPECT_EQ(scene_state.char1_x, -5);
  EXPECT_EQ(scene_state.char2_y, 9);
  command(cmd_load_char1_cg, "20 7 1 2 0");
  EXPECT_EQ(scene_state.char2_archive, 0) << "LOAD_CHAR1_CG removes layer 2";
  EXPECT_EQ(scene_state.char2_y, 0);
  command(cmd_load_event_cg, "20 7 1");
  EXPECT_EQ(scene_state.char1_archive, 0);
  EXPECT_EQ(scene_state.event_key, 7);
  EXPECT_EQ(scene_state.back_key, 4);
  // The event picture goes into neither the background buffer nor back_key.
  EXPECT_EQ(pixel_at(background_buffer, 0, 0), 0x010101u);
  command(cmd_load_back_cg, "5 0");  // no such key: the previous picture is copied
  // The record changes although the picture was not found: the event fields are cleared, and the
  // second argument, 0, takes down the frame.
  EXPECT_EQ(scene_state.event_key, 0);
  EXPECT_EQ(scene_state.event_archive, 0);
  EXPECT_EQ(scene_state.message_frame_shown, 0);
  EXPECT_EQ(scene_state.filter_strength, 40) << "the filter survives every LOAD command";
  EXPECT_EQ(scene_state.filter_blue, 10);
  command(cmd_load_day_cg, "3");
  EXPECT_EQ(scene_state.day_key, 3);
}

// Every field starts with a different value, so a kept, cleared or misplaced one can be told
// apart. LOAD_CHAR2_CG, for example, keeps 31 to 35, writes its own four, clears 40 to 42, keeps
// 43 and sets the frame from its last argument.
TEST_F(Scene, EachLoadCommandClearsExactlyTheFieldsItCovers) {
  GameFolder game;
  write_archive(game, 11, {{4, flat_bmp(8, 8, 1, 1, 1), "bg"}});
  write_archive(game, 20, {{0, flat_bmp(8, 8, 2, 2, 2), "mask"}, {7, flat_bmp(8, 8, 3, 3, 3), "pic"}});
  InFolder in(game.path());
  read_archive_index(11);
  read_archive_index(20);
  // Fields: back, c1 archive, key, x, y, c2 archive, key, x, y, reserved,
  // event archive, key, bgm, frame, day, reserved, filter mode, b, g, r, strength.
  const SceneState before = {31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51};
  struct Case {
    CommandHandler handler;
    const char* arguments;
    SceneState after;
  } const cases[] = {
      {cmd_load_back_cg, "4 1", {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 43, 1, 45, 46, 47, 48, 49, 50, 51}},
      {cmd_load_char1_cg, "20 7 -5 6 0", {31, 20, 7, -5, 6, 0, 0, 0, 0, 0, 0, 0, 43, 0, 45, 46, 47, 48, 49, 50, 51}},
      {cmd_load_char2_cg, "20 7 8 9 1", {31, 32, 33, 34, 35, 20, 7, 8, 9, 0, 0, 0, 43, 1, 45, 46, 47, 48, 49, 50, 51}},
      {cmd_load_event_cg, "20 7 1", {31, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 7, 43, 1, 45, 46, 47, 48, 49, 50, 51}},
  };
  for (const Case& c : cases) {
    scene_state = before;
    command(c.handler, c.arguments);
    // Compared as 21 plain integers, so a mismatch prints the whole record. The count must match
    // the number of fields in SceneState.
    std::array<int32_t, 21> got, want;
    std::memcpy(got.data(), &scene_state, sizeof got);
    std::memcpy(want.data(), &c.after, sizeof want);
    EXPECT_EQ(got, want) << c.arguments;
  }
}

TEST_F(Scene, CgCopyComposesSavesTheScreenAndStartsTheTransition) {
  scene_state.back_key = 1;
  // Two different marks tell the old scene from the old screen after the command.
  std::memset(scene_pixels, 0x42, pixel_bytes);
  std::memset(screen_surface->pixels, 0x17, pixel_bytes);
  command(cmd_cg_copy, "11");
  // The old scene has to be set aside before composing, or the mark would already be overwritten.
  EXPECT_EQ(previous_scene[1000], 0x42);
  EXPECT_EQ(std::memcmp(scene_pixels, background_buffer, pixel_bytes), 0);
  EXPECT_EQ(saved_surface->pixels[1000], 0x17);
  EXPECT_EQ(transition_number, 11);
  EXPECT_EQ(transition_running, 1);
  EXPECT_EQ(script_running, 0);
}

// At namespace scope because the observer lambda captures nothing.
std::vector<int> shown;

// Each step is longer than the last by the given amount: from 100 by 10 the moves are 10, 20 and
// 30. A step of 0 or less shows the end position alone. In the last case the second step would
// pass 2^31, and the position must stop at the end.
TEST_F(Scene, CharacterMovesAccelerate) {
  struct Case {
    CommandHandler handler;
    const char* arguments;
    std::vector<int> positions;
    const int32_t* field;
  } const cases[] = {
      {cmd_char_cg_pos_x_move, "1 100 160 10", {100, 110, 130, 160}, &scene_state.char1_x},
      {cmd_char_cg_pos_x_move, "1 160 100 10", {160, 150, 130, 100}, &scene_state.char1_x},
      {cmd_char_cg_pos_x_move, "1 50 50 10", {50}, &scene_state.char1_x},
      {cmd_char_cg_pos_y_move, "2 10 -20 5", {10, 5, -5, -20}, &scene_state.char2_y},
      {cmd_char_cg_pos_x_move, "2 0 700 0", {700}, &scene_state.char2_x},
      {cmd_char_cg_pos_y_move, "1 0 -700 -3", {-700}, &scene_state.char1_y},
      {cmd_char_cg_pos_x_move, "1 0 999999999 999999998", {0, 999999998, 999999999}, &scene_state.char1_x},
  };
  character_move_observer = [](int position) { shown.push_back(position); };
  for (const Case& c : cases) {
    shown.clear();
    scene_state = SceneState{};
    // Both layers count as present, with the pictures and masks of the fixture, since no LOAD
    // command runs here.
    scene_state.char1_archive = scene_state.char2_archive = 20;
    command(c.handler, c.arguments);
    EXPECT_EQ(shown, c.positions) << c.arguments;
    EXPECT_EQ(*c.field, c.positions.back()) << c.arguments;
  }
  character_move_observer = nullptr;
  // The last position is composed.
  const std::vector<uint8_t> want = rendered(background_buffer);
  // The last case leaves layer 1 far off the screen and layer 2 at (0, 0), so layer 2 is what
  // shows over the background.
  EXPECT_EQ(std::memcmp(scene_pixels, want.data(), pixel_bytes), 0);
}

TEST_F(Scene, ReloadLayersFollowsTheRecord) {
  GameFolder game;
  write_archive(game, 11, {{4, flat_bmp(8, 8, 1, 1, 1), "bg"}});
  write_archive(game, 20, {{0, flat_bmp(8, 8, 2, 2, 2), "mask"}, {7, flat_bmp(8, 8, 3, 3, 3), "pic"}});
  write_archive(game, 21, {{0, flat_bmp(8, 8, 4, 4, 4), "mask"}, {9, flat_bmp(8, 8, 5, 5, 5), "pic"}});
  InFolder in(game.path());
  for (int a : {11, 20, 21}) read_archive_index(a);
  // The record is written by hand while the buffers still hold noise, so the flat colours can only
  // come from the reload.
  scene_state = {4, 20, 7, 0, 0, 21, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  reload_layers();
  EXPECT_EQ(pixel_at(background_buffer, 1, 1), 0x010101u);
  EXPECT_EQ(pixel_at(char1_picture, 1, 1), 0x030303u);
  EXPECT_EQ(pixel_at(char1_mask, 1, 1), 0x020202u);
  EXPECT_EQ(pixel_at(char2_picture, 1, 1), 0x050505u);
  EXPECT_EQ(pixel_at(char2_mask, 1, 1), 0x040404u);
  // The reloaded masks are measured again for the composition.
  scene_state.char1_x = 3;
  scene_state.char2_y = -2;
  compose_scene();
  const std::vector<uint8_t> want = rendered(background_buffer);
  EXPECT_EQ(std::memcmp(scene_pixels, want.data(), pixel_bytes), 0);
  // With an event picture nothing is reloaded.
  std::memset(background_buffer, 0, pixel_bytes);
  // The key alone decides; event_archive is still 0. The zeroed background shows whether anything
  // was loaded.
  scene_state.event_key = 1;
  reload_layers();
  EXPECT_EQ(pixel_at(background_buffer, 1, 1), 0u);
}

}  // namespace
