// The layered scene: SceneState, composition, filters, character moves.
#pragma once

#include <cstdint>

#include "language/language.h"

struct SceneState {
  int32_t back_key;
  int32_t char1_archive;
  int32_t char1_key;
  int32_t char1_x;
  int32_t char1_y;
  int32_t char2_archive;
  int32_t char2_key;
  int32_t char2_x;
  int32_t char2_y;
  int32_t scene_reserved_1;
  int32_t event_archive;
  int32_t event_key;
  int32_t current_bgm;
  int32_t message_frame_shown;
  int32_t day_key;
  int32_t scene_reserved_2;
  int32_t filter_mode;
  int32_t filter_blue;
  int32_t filter_green;
  int32_t filter_red;
  int32_t filter_strength;
};
static_assert(sizeof(SceneState) == 21 * 4, "SceneState holds 21 ints");

extern SceneState scene_state;

void clear_scene_state();
void compose_scene();
void compose_scene_without_frame();
void reload_layers();

// The columns [first, last) of each buffer row where a character mask is
// not wholly transparent, measured when the mask is loaded, so that the
// composition reads no more of the mask than it shows. Until a mask is
// measured its rows count as shown throughout.
struct MaskColumns {
  int16_t first[600];
  int16_t last[600];
};
extern MaskColumns char1_mask_columns;
extern MaskColumns char2_mask_columns;
void measure_mask(const uint8_t* mask, MaskColumns& columns);

// The steps of compose_scene, on buffer rows [first, last) of scene_pixels
// (row 0 is the bottom screen line).
void draw_character_layer(const uint8_t* picture, const uint8_t* mask, const MaskColumns& columns, int x, int y,
                          int first, int last);
void draw_message_frame(int first, int last);
void apply_colour_filter(int first, int last);

// Called with each position a character move shows, after it reached the
// window (for tools and tests; null by default).
extern void (*character_move_observer)(int position);

void cmd_load_back_cg(const Args& args);
void cmd_load_char1_cg(const Args& args);
void cmd_load_char2_cg(const Args& args);
void cmd_load_event_cg(const Args& args);
void cmd_load_day_cg(const Args& args);
void cmd_cg_copy(const Args& args);
void cmd_char_cg_pos_x_move(const Args& args);
void cmd_char_cg_pos_y_move(const Args& args);
void cmd_filter_mode(const Args& args);
