/*
 * Drives the engine inside the test process: loads a script, advances the clock tick by tick,
 * sends clicks and inspects pixels. reset_engine has to come first, because the other functions
 * work on the engine's global state and surfaces.
 */
#include "support/text_harness.h"

#include "core/state.h"
#include "graphics/surfaces.h"
#include "shell/shell.h"
#include "support/engine_env.h"
#include "support/fixture.h"

void reset_engine(const std::string& utf8_script) {
  reset_engine_for_test();
  for (Surface* s : {screen_surface, scene_surface, saved_surface}) fill_surface(s, {0, 0, 0});
  mouse_x = mouse_y = 0;
  // Must follow reset_engine_for_test, which empties the script buffer.
  set_script_text(utf8_script);
}

void run_ticks(int ms) {
  for (int i = 0; i < ms; ++i) {
    // The clock moves before the tick, so each frame_tick sees a time 1 ms later.
    plat_sleep(1);
    frame_tick();
  }
}

int run_until(const int* flag, int limit) {
  for (int i = 0; i < limit; ++i) {
    // Tested before the tick, so a flag that is already set returns 0. The check after the loop
    // catches a flag raised by the very last tick and returns limit.
    if (*flag) return i;
    run_ticks(1);
  }
  return *flag ? limit : -1;
}

void click_at(int x, int y) { handle_mouse_message(msg_left_up, pack_position(x, y)); }
void right_click_at(int x, int y) { handle_mouse_message(msg_right_up, pack_position(x, y)); }

Colour pixel_at(const Surface* surface, int x, int y) {
  const uint8_t* p = surface->pixels + pixel_offset(x, y);
  return {p[2], p[1], p[0]};
}

void fill_buffer(uint8_t* pixels, Colour colour) {
  for (size_t i = 0; i < pixel_bytes; i += 4) {
    pixels[i] = colour.blue;
    pixels[i + 1] = colour.green;
    pixels[i + 2] = colour.red;
    pixels[i + 3] = 0;
  }
}

void fill_surface(Surface* surface, Colour colour) {
  fill_buffer(surface->pixels, colour);
  surface_touch(surface);
}

namespace {

bool same(Colour a, Colour b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

}  // namespace

int pixels_not(const Surface* surface, Colour colour, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += same(pixel_at(surface, x, y), colour) ? 0 : 1;
  return n;
}

int pixels_of(const Surface* surface, Colour colour) {
  return screen_width * screen_height - pixels_not(surface, colour, 0, 0, screen_width, screen_height);
}

std::string main_mode() {
  // If several flags are set, the first in table order is reported.
  for (int i = 0; i < main_mode_count; ++i)
    if (*mode_flags[i].flag) return mode_flags[i].name;
  return "none";
}
