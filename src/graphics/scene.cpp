// SceneState and its commands: layer loads, filter, CG_COPY, character moves.
#include "graphics/scene.h"

#include <algorithm>
#include <cstring>

#include "core/state.h"
#include "graphics/archive.h"
#include "graphics/surfaces.h"
#include "graphics/transition.h"
#include "script/script.h"

SceneState scene_state;
void (*character_move_observer)(int position);

namespace {

// A character layer: its four SceneState fields (archive, key, x, y) and
// its buffers.
struct CharacterLayer {
  int32_t* fields;
  PixelBuffer* picture;
  PixelBuffer* mask;
  MaskColumns* columns;
  int32_t SceneState::*next_field;  // the field after its four, in record order
};
const CharacterLayer layer_1 = {&scene_state.char1_archive, &char1_picture, &char1_mask, &char1_mask_columns,
                                &SceneState::char2_archive};
const CharacterLayer layer_2 = {&scene_state.char2_archive, &char2_picture, &char2_mask, &char2_mask_columns,
                                &SceneState::scene_reserved_1};

// The layer's picture and its mask, measured for the composition.
void load_layer(const CharacterLayer& layer) {
  load_picture_into(*layer.picture, layer.fields[0], layer.fields[1]);
  load_picture_into(*layer.mask, layer.fields[0], 0);
  measure_mask(*layer.mask, *layer.columns);
}

// The SceneState fields of what is drawn over the background, in record
// order: the two character layers, the reserved field after them and the
// event picture.
constexpr int32_t SceneState::*layer_fields[] = {
    &SceneState::char1_archive,    &SceneState::char1_key,     &SceneState::char1_x,   &SceneState::char1_y,
    &SceneState::char2_archive,    &SceneState::char2_key,     &SceneState::char2_x,   &SceneState::char2_y,
    &SceneState::scene_reserved_1, &SceneState::event_archive, &SceneState::event_key,
};

// Zeroes the fields of layer_fields from first to last.
void clear_fields(int32_t SceneState::*first, int32_t SceneState::*last) {
  bool clearing = false;
  for (int32_t SceneState::*field : layer_fields) {
    clearing = clearing || field == first;
    if (clearing) scene_state.*field = 0;
    if (field == last) return;
  }
}

void show_scene() { copy_surface(window_dc, scene_surface); }

// The accelerating move of one coordinate field: from, from +- step,
// from +- 3 step, from +- 6 step, ..., then to.
void move_field(int32_t* field, int from, int to, int step) {
  show_scene();
  auto show_at = [field](long long position) {
    *field = static_cast<int32_t>(position);
    compose_scene();
    show_scene();
    if (character_move_observer) character_move_observer(*field);
  };
  // A step of 0 or less would never arrive: the target is shown at once.
  if (step > 0) {
    long long cur = from, inc = 0;
    if (from < to) {
      do {
        show_at(cur);
        inc += step;
        cur += inc;
      } while (cur < to);
    } else if (from > to) {
      do {
        show_at(cur);
        inc += step;
        cur -= inc;
      } while (cur > to);
    }
  }
  show_at(to);
}

void character_move(bool horizontal, const Args& args) {
  const int layer = args[0];
  const int from = args[1];
  const int to = args[2];
  const int step = args[3];
  int32_t* field = layer == 1 ? (horizontal ? &scene_state.char1_x : &scene_state.char1_y)
                              : (horizontal ? &scene_state.char2_x : &scene_state.char2_y);
  move_field(field, from, to, step);
}

}  // namespace

void clear_scene_state() { std::memset(&scene_state, 0, sizeof scene_state); }

void reload_layers() {
  if (scene_state.event_key > 0) return;
  load_picture_into(background_buffer, back_archive, scene_state.back_key);
  if (scene_state.char1_archive <= 0) return;
  load_layer(layer_1);
  if (scene_state.char2_archive <= 0) return;
  load_layer(layer_2);
}

void cmd_load_back_cg(const Args& args) {
  const int key = args[0];
  const int frame = args[1];
  scene_state.back_key = key;
  scene_state.message_frame_shown = frame;
  clear_fields(&SceneState::char1_archive, &SceneState::event_key);
  load_picture_into(background_buffer, back_archive, key);
}

namespace {

// LOAD_CHAR1_CG / LOAD_CHAR2_CG: archive, key, x, y, frame; the fields after
// the layer's four are cleared up to the event picture's.
void load_character_command(const CharacterLayer& layer, const Args& args) {
  std::copy(args.values, args.values + 4, layer.fields);
  const int frame = args[4];
  scene_state.message_frame_shown = frame;
  clear_fields(layer.next_field, &SceneState::event_key);
  load_layer(layer);
}

}  // namespace

void cmd_load_char1_cg(const Args& args) { load_character_command(layer_1, args); }
void cmd_load_char2_cg(const Args& args) { load_character_command(layer_2, args); }

void cmd_load_event_cg(const Args& args) {
  const int archive = args[0];
  const int key = args[1];
  const int frame = args[2];
  scene_state.event_archive = archive;
  scene_state.event_key = key;
  scene_state.message_frame_shown = frame;
  clear_fields(&SceneState::char1_archive, &SceneState::scene_reserved_1);
}

void cmd_load_day_cg(const Args& args) {
  scene_state.day_key = args[0];
  load_picture(day_archive, scene_state.day_key);
  load_picture(day_archive, 0);
}

void cmd_filter_mode(const Args& args) {
  scene_state.filter_mode = args[0];
  scene_state.filter_blue = args[1];
  scene_state.filter_green = args[2];
  scene_state.filter_red = args[3];
  scene_state.filter_strength = args[4];
}

void cmd_cg_copy(const Args& args) {
  copy_pixel_buffer(previous_scene, scene_pixels);
  compose_scene();
  switch_mode(mode_transition_running);
  transition_number = args[0];
  copy_surface(saved_surface, screen_surface);
}

void cmd_char_cg_pos_x_move(const Args& args) { character_move(true, args); }
void cmd_char_cg_pos_y_move(const Args& args) { character_move(false, args); }
