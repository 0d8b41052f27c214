// The notices over the window: what they cover is kept, so that taking them
// off (or a picture of the window without them) puts it back.
#include "text/notices.h"

#include <cstdio>
#include <cstring>

#include "core/state.h"
#include "graphics/surfaces.h"
#include "text/message.h"

namespace {

constexpr int notice_height = 20, notice_font = 14;
constexpr Colour notice_colour = {255, 255, 0}, notice_shadow = {30, 30, 30};
// "SKIP" left of the auto mode's mark; the screenshot's name on the line
// above both, ending where the mark ends.
constexpr int skip_x = 674, skip_y = 436, skip_width = 60;
constexpr int shot_right = 794, shot_y = 414;

// What the notices say.
struct Wanted {
  bool skip;
  char shot[96];
  bool operator==(const Wanted& o) const { return skip == o.skip && std::strcmp(shot, o.shot) == 0; }
};

char shot_name[96];
uint32_t shot_start;

// What is on the window: the notices, the rectangles they cover, the
// window's generation once they were drawn.
Wanted drawn;
bool on_window;
uint32_t drawn_generation;
Rect covered[2];
int covered_count;
Surface* under;  // what the notices cover, at the same places
Surface* clean;  // the window without the notices, made on request

Wanted wanted() {
  Wanted w{};
  w.skip = skip_mode == 1;
  if (shot_name[0] != 0 && !clock_reached(shot_start, screenshot_notice_ms))
    std::snprintf(w.shot, sizeof w.shot, "%s", shot_name);
  return w;
}

bool intact() { return on_window && window_dc && window_dc->generation == drawn_generation; }

void blit(Surface* to, const Surface* from, const Rect& r) {
  surface_blit(to, r.left, r.top, r.right - r.left, r.bottom - r.top, from, r.left, r.top);
}

void take_off() {
  if (intact())
    for (int i = 0; i < covered_count; ++i) blit(window_dc, under, covered[i]);
  on_window = false;
  covered_count = 0;
}

void put(const char* text, int x, int y, int width) {
  const Rect r = {x, y, x + width, y + notice_height};
  blit(under, window_dc, r);
  covered[covered_count++] = r;
  draw_text_shadowed(window_dc, text, notice_font, x + 2, y + 2, notice_colour, notice_shadow);
}

void put_on(const Wanted& w) {
  if (!under) under = surface_create();
  if (w.skip) put("SKIP", skip_x, skip_y, skip_width);
  if (w.shot[0] != 0) {
    const Rect box = plat_text_box(w.shot, static_cast<int>(std::strlen(w.shot)), 0, 0, notice_font);
    const int width = box.right + 4;
    put(w.shot, shot_right - width, shot_y, width);
  }
  drawn = w;
  on_window = covered_count > 0;
  drawn_generation = window_dc->generation;
}

// Present's own: the notices go back over a fresh copy at once.
void after_present() { notice_step(); }

}  // namespace

void take_screenshot() {
  char name[sizeof shot_name];
  if (!plat_save_screenshot(screen_surface, name, sizeof name)) return;
  show_notice(name);
}

void show_notice(const char* text) {
  std::snprintf(shot_name, sizeof shot_name, "%s", text);
  shot_start = clock_now();
  notice_step();
}

int notice_step() {
  if (!window_dc) return 0;
  const Wanted w = wanted();
  if (intact() ? w == drawn : (!w.skip && w.shot[0] == 0)) {
    if (!intact()) on_window = false;
    return 0;
  }
  const uint32_t before = window_dc->generation;
  take_off();
  put_on(w);
  return window_dc->generation != before ? 1 : 0;
}

bool notices_settled() {
  const Wanted w = wanted();
  return intact() ? w == drawn : (!w.skip && w.shot[0] == 0);
}

int notice_due(uint32_t* moment) {
  if (shot_name[0] == 0 || clock_reached(shot_start, screenshot_notice_ms)) return 0;
  *moment = shot_start + static_cast<uint32_t>(screenshot_notice_ms);
  return 1;
}

const Surface* window_without_notices() {
  if (!intact()) return window_dc;
  if (!clean) clean = surface_create();
  copy_surface(clean, window_dc);
  for (int i = 0; i < covered_count; ++i) blit(clean, under, covered[i]);
  return clean;
}

void reset_notices() {
  shot_name[0] = 0;
  on_window = false;
  covered_count = 0;
  drawn = Wanted{};
  window_overlay = after_present;
}
