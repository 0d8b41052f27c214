// The title screen: its pictures and buttons, the hover with its sound, the
// three buttons' actions, the way back from the load screen it opens, and
// the way back to it from the system menu.
#include "audio/audio.h"
#include "core/state.h"
#include "core/texts.h"
#include "graphics/archive.h"
#include "graphics/surfaces.h"
#include "persist/sysdata.h"
#include "screens/screens.h"
#include "script/script.h"

int hover_sound_state;

PixelBuffer title_normal;
PixelBuffer title_hover_0;
PixelBuffer title_hover_1;
PixelBuffer title_hover_2;

namespace {

enum TitleButton { button_start, button_load, button_quit };
constexpr int title_button_count = 3;
// Hit rectangles: left, top, right, bottom, all inclusive.
constexpr int title_rects[title_button_count][4] = {{0, 297, 183, 339}, {0, 357, 246, 399}, {0, 417, 364, 459}};

// The title pictures by what lies under the mouse: no button, then the
// buttons in order; each with its archive key.
struct TitlePicture {
  PixelBuffer* buffer;
  int key;
};
const TitlePicture title_pictures[title_picture_count] = {{&title_normal, title_picture_keys[0]},
                                                          {&title_hover_0, title_picture_keys[1]},
                                                          {&title_hover_1, title_picture_keys[2]},
                                                          {&title_hover_2, title_picture_keys[3]}};

void set_title_regions() {
  clear_hit_regions();
  for (int b = 0; b < title_button_count; ++b)
    set_hit_region(b, title_rects[b][0], title_rects[b][1], title_rects[b][2], title_rects[b][3]);
}

}  // namespace

void cmd_title_check(const Args&) {
  set_title_regions();
  for (const TitlePicture& p : title_pictures)
    if (!*p.buffer) *p.buffer = alloc_pixel_buffer();
  // The load screen opened from the title shows its pictures in these two.
  for (int k = 0; k < 2; ++k)
    if (!menu_pictures[k]) menu_pictures[k] = alloc_pixel_buffer();
  for (const TitlePicture& p : title_pictures) load_picture_into(*p.buffer, screen_picture_archive, p.key);
  forget_screen_picture();
  switch_mode(mode_title_screen_open);
}

void release_title_pictures() {
  for (const TitlePicture& p : title_pictures) {
    free_pixel_buffer(*p.buffer);
    *p.buffer = nullptr;
  }
  for (int k = 0; k < 2; ++k) {
    free_pixel_buffer(menu_pictures[k]);
    menu_pictures[k] = nullptr;
  }
  forget_screen_picture();
}

int title_hover() {
  const int h = hit_test();
  if (h < 0 || h >= title_button_count) {
    hover_sound_state = 0;
    return show_screen_picture(title_normal);
  }
  // States 1-3 stand for buttons 0-2.
  if (hover_sound_state != h + 1) {
    play_sound_by_key(title_hover_sound);
    hover_sound_state = h + 1;
  }
  return show_screen_picture(*title_pictures[h + 1].buffer);
}

void title_click() {
  switch (hit_test()) {
    case button_start:
      set_and_load_script(first_script_file);
      switch_mode(mode_script_running);
      release_title_pictures();
      break;
    case button_load:
      // The title pictures stay: the load screen goes back to the title, and
      // a loaded game releases them.
      resume_state = resume_title;
      open_load_screen();
      title_screen_open = 0;
      break;
    case button_quit:
      if (plat_message_box(main_window, text_quit_short_question, caption_quit, box_yes_no | box_icon_question) ==
          answer_yes) {
        release_title_pictures();
        plat_destroy_window(main_window);
      }
      break;
    default:
      break;
  }
}

void show_title_buttons() {
  set_title_regions();
  switch_mode(mode_title_screen_open);
}

void return_to_title() {
  sys_save();
  set_and_load_script("s2_00.kvo");
  switch_mode(mode_script_running);
}
