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

constexpr int map_archive = 13;
constexpr int map_hover_sound = 5;
constexpr int map_count = 4;
constexpr int place_limit = 5;

PixelBuffer* const map_buffers[1 + place_limit] = {&map_base,    &map_hover_0, &map_hover_1,
                                                   &map_hover_2, &map_hover_3, &map_hover_4};

struct Place {
  int left, top, right, bottom;  // inclusive
  int hover_key;
  int closing_flag;  // a game flag that, when not 0, takes the place away; -1 none
  const char* script;
};

struct Map {
  int base_key;
  int place_count;
  Place places[place_limit];
};

// Maps 1-4; maps 2 and 3 show the same pictures and places but start
// different scripts.
const Map maps[map_count] = {
    {8,
     4,
     {{400, 90, 460, 150, 9, 11, "s_03.kvo"},
      {565, 120, 625, 180, 10, 12, "s_04.kvo"},
      {465, 155, 525, 215, 11, 13, "s_02.kvo"},
      {660, 330, 720, 390, 12, 14, "s_05.kvo"}}},
    {13,
     3,
     {{465, 155, 525, 215, 14, -1, "s_07.kvo"},
      {330, 265, 390, 325, 15, -1, "s_08.kvo"},
      {660, 330, 720, 390, 16, -1, "s_09.kvo"}}},
    {13,
     3,
     {{465, 155, 525, 215, 14, -1, "s_11.kvo"},
      {330, 265, 390, 325, 15, -1, "s_12.kvo"},
      {660, 330, 720, 390, 16, -1, "s_13.kvo"}}},
    {17,
     5,
     {{465, 155, 525, 215, 18, -1, "s_16.kvo"},
      {205, 220, 265, 280, 19, -1, "s_17.kvo"},
      {330, 265, 390, 325, 20, -1, "s_18.kvo"},
      {520, 290, 580, 350, 21, -1, "s_19.kvo"},
      {660, 330, 720, 390, 22, -1, "s_20.kvo"}}},
};

void release_map_pictures() {
  for (PixelBuffer* buffer : map_buffers) {
    free_pixel_buffer(*buffer);
    *buffer = nullptr;
  }
  forget_screen_picture();
}

}  // namespace

void cmd_map_select() {
  const int n = read_int_arg();
  map_select_value = n;
  clear_hit_regions();
  // Any other number opens nothing: the buffers such a map would fill are
  // not even taken, and the script goes on.
  if (n < 1 || n > map_count) return;
  for (PixelBuffer* buffer : map_buffers)
    if (!*buffer) *buffer = alloc_pixel_buffer();
  forget_screen_picture();
  const Map& map = maps[n - 1];
  load_picture_into(map_base, map_archive, map.base_key);
  for (int p = 0; p < map.place_count; ++p) {
    const Place& place = map.places[p];
    if (place.closing_flag >= 0 && game_flags[place.closing_flag] != 0) continue;
    set_hit_region(p, place.left, place.top, place.right, place.bottom);
    load_picture_into(*map_buffers[1 + p], map_archive, place.hover_key);
  }
  switch_mode(mode_map_select_open);
}

int map_hover() {
  const int h = hit_test();
  if (h < 0 || h >= place_limit) {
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
  if (h < 0 || h >= place_limit || map_select_value < 1 || map_select_value > map_count) return;
  const Map& map = maps[map_select_value - 1];
  if (h >= map.place_count) return;
  set_and_load_script(map.places[h].script);
  switch_mode(mode_script_running);
  release_map_pictures();
}
