// The configuration screen: display mode, text speed, transition style and
// music, each row with a mark at its current value.
#include "audio/audio.h"
#include "core/state.h"
#include "display/display.h"
#include "graphics/archive.h"
#include "graphics/blend.h"
#include "graphics/scene.h"
#include "graphics/surfaces.h"
#include "screens/screens.h"
#include "text/message.h"

namespace {

// Indices into menu_pictures, which the system menu's pictures use too; the order is that of the
// archive keys, so config_mask is key 9 and mark_picture key 12.
enum ConfigPicture { config_mask, config_shown, mark_mask, mark_picture };
constexpr int mark_width = 80, mark_height = 29;

// The buttons' hit rectangles (left, top, right, bottom), in button order.
constexpr int config_button_count = 12;
constexpr int config_buttons[config_button_count][4] = {
    {333, 187, 496, 219}, {518, 187, 621, 219}, {333, 236, 391, 268}, {421, 236, 478, 268},
    {508, 236, 565, 268}, {595, 236, 653, 268}, {333, 287, 391, 319}, {421, 287, 478, 319},
    {508, 287, 565, 319}, {333, 337, 391, 369}, {421, 337, 478, 369}, {548, 398, 682, 430}};
// Indices into config_buttons. Speeds take 2-5 and effects 6-8, and config_click tells the groups
// apart by these bounds, so the order must hold.
enum ConfigButton {
  button_full_screen = 0,
  button_window = 1,
  button_speed = 2,
  button_effect = 6,
  button_music_on = 9,
  button_music_off = 10,
  button_back = 11
};

// The text speed (ms a character step; 99 the whole page) of choices 1-4.
constexpr int speed_of_choice[4] = {99, 5, 20, 35};

// Where each value of a setting is marked; a value with no place gets none.
struct MarkRow {
  int32_t* setting;
  // The setting's value that goes with places[0].
  int first_value;
  // Entries of places in use; the rest are zeros and must not be drawn.
  int count;
  int places[4][2];
};
const MarkRow mark_rows[] = {
    {&window_mode, 0, 2, {{300, 189}, {491, 189}}},
    {&text_speed_choice, 1, 4, {{299, 238}, {388, 238}, {474, 238}, {562, 238}}},
    {&effect_choice, 1, 3, {{299, 289}, {388, 289}, {475, 289}}},
    {&audio_off, 0, 2, {{299, 339}, {380, 339}}},
};

}  // namespace

void paste_config_mark(int x, int y) {
  for (int row = y; row < y + mark_height; ++row) {
    const int at = pixel_offset(x, row);
    blend_kernel().masked(menu_pictures[config_shown] + at, menu_pictures[mark_picture] + at,
                          menu_pictures[mark_mask] + at, mark_width, 3, 252);
  }
}

// Rebuilds the whole screen from the scene on each call, so marks of earlier values vanish without
// being erased. It overwrites the first four menu_pictures, so the menu's own must be loaded again
// before they are shown.
void draw_config_screen() {
  compose_scene_without_frame();
  for (int k = config_mask; k <= mark_picture; ++k) load_picture_into(menu_pictures[k], screen_archive, k + 9);
  menu_blend(menu_pictures[config_shown], menu_pictures[config_mask]);
  for (const MarkRow& row : mark_rows) {
    // A text_speed_choice of 3 gives k = 2 and the mark at (474, 238); a choice of 0 gives -1 and
    // no mark.
    const int k = *row.setting - row.first_value;
    if (k >= 0 && k < row.count) paste_config_mark(row.places[k][0], row.places[k][1]);
  }
  copy_pixel_buffer(scene_pixels, menu_pictures[config_shown]);
  surface_touch(scene_surface);
  copy_surface(screen_surface, scene_surface);
  clear_hit_regions();
  for (int b = 0; b < config_button_count; ++b)
    set_hit_region(b, config_buttons[b][0], config_buttons[b][1], config_buttons[b][2], config_buttons[b][3]);
  menu_level = 2;
}

void config_click() {
  const int b = hit_test();
  if (b < 0 || b >= config_button_count) return;
  // Leaves before the redraw below, which would put this screen back and set menu_level to 2
  // again.
  if (b == button_back) {
    close_menu();
    return;
  }
  if (b == button_full_screen) {
    enter_full_screen();
  } else if (b == button_window) {
    leave_full_screen();
  } else if (b < button_effect) {
    // Button 4 gives choice 3 and a speed of 20 ms.
    text_speed_choice = b - button_speed + 1;
    text_speed = speed_of_choice[b - button_speed];
  } else if (b < button_music_on) {
    // Button 6 gives choice 1 with both flags 0, button 7 sets only software_fade, and button 8
    // only effects_off.
    effect_choice = b - button_effect + 1;
    effects_off = effect_choice == 3 ? 1 : 0;
    software_fade = effect_choice == 2 ? 1 : 0;
  } else if (b == button_music_on) {
    audio_off = 0;
    requested_bgm = scene_state.current_bgm;
    resume_music();
  } else if (b == button_music_off) {
    audio_off = 1;
    stop_music();
  }
  draw_config_screen();
}
