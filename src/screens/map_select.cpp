// The map screen: one of four maps whose places start scenario scripts,
// with a place lit under the mouse and a sound on entering it.
#include "audio/audio.h"
#include "core/state.h"
#include "graphics/archive.h"
#include "graphics/surfaces.h"
#include "screens/screens.h"
#include "script/script.h"

PixelBuffer map_base;
PixelBuffer map_hover_0;
PixelBuffer map_hover_1;
PixelBuffer map_hover_2;
PixelBuffer map_hover_3;
PixelBuffer map_hover_4;

namespace {

PixelBuffer* const map_buffers[1 + map_place_limit] = {&map_base,    &map_hover_0, &map_hover_1,
                                                       &map_hover_2, &map_hover_3, &map_hover_4};

void release_map_pictures() {
  for (PixelBuffer* buffer : map_buffers) {
    free_pixel_buffer(*buffer);
    *buffer = nullptr;
  }
  forget_screen_picture();
}

}  // namespace

void cmd_map_select(const Args& args) {
  const int n = args[0];
  map_select_value = n;
  clear_hit_regions();
  // Any other number opens nothing: the buffers such a map would fill are
  // not even taken, and the script goes on.
  if (n < 1 || n > map_count) return;
  for (PixelBuffer* buffer : map_buffers)
    if (!*buffer) *buffer = alloc_pixel_buffer();
  forget_screen_picture();
  const MapTable& map = map_tables[n - 1];
  load_picture_into(map_base, screen_picture_archive, map.base_key);
  for (int p = 0; p < map.place_count; ++p) {
    const MapPlace& place = map.places[p];
    if (place.closing_flag >= 0 && game_flags[place.closing_flag] != 0) continue;
    set_hit_region(p, place.left, place.top, place.right, place.bottom);
    load_picture_into(*map_buffers[1 + p], screen_picture_archive, place.hover_key);
  }
  switch_mode(mode_map_select_open);
}

int map_hover() {
  const int h = hit_test();
  if (h < 0 || h >= map_place_limit) {
    hover_sound_state = 4;
    return show_screen_picture(map_base);
  }
  // States 5-9 stand for places 0-4.
  if (hover_sound_state != 5 + h) {
    play_sound_by_key(map_hover_sound);
    hover_sound_state = 5 + h;
  }
  return show_screen_picture(*map_buffers[1 + h]);
}

void map_click() {
  const int h = hit_test();
  if (h < 0 || h >= map_place_limit || map_select_value < 1 || map_select_value > map_count) return;
  const MapTable& map = map_tables[map_select_value - 1];
  if (h >= map.place_count) return;
  set_and_load_script(map.places[h].script);
  switch_mode(mode_script_running);
  release_map_pictures();
}
