// The layered scene.
#include <cstring>

#include "graphics/scene.h"
#include "script/script.h"

SceneState scene_state;

namespace {

void read_args(int n) {
  for (int i = 0; i < n; ++i) read_int_arg();
}

}  // namespace

void clear_scene_state() { std::memset(&scene_state, 0, sizeof scene_state); }
void compose_scene() {}
void compose_scene_without_frame() {
  scene_state.message_frame_shown = 0;
  compose_scene();
}
void reload_layers() {}

void cmd_load_back_cg() { read_args(2); }
void cmd_load_char1_cg() { read_args(5); }
void cmd_load_char2_cg() { read_args(5); }
void cmd_load_event_cg() { read_args(3); }
void cmd_load_day_cg() { read_args(1); }
void cmd_cg_copy() { read_args(1); }
void cmd_char_cg_pos_x_move() { read_args(4); }
void cmd_char_cg_pos_y_move() { read_args(4); }
void cmd_filter_mode() { read_args(5); }
