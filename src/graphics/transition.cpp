// Transitions: wipes, blinds and cross-fades from saved_surface to the new
// scene, drawn straight onto the window and paced by effect_wait.
#include "graphics/transition.h"

#include "core/state.h"
#include "graphics/blend.h"
#include "graphics/surfaces.h"
#include "script/script.h"

// Draws the change from saved_surface to the new scene. transition_step picks a drawing function
// by the number's kind, and that function plays its frames in one blocking call, with effect_wait
// before each. Wipes draw into window_dc directly, while blinds and fades build each frame in a
// surface and copy it whole. Each path closes with transition_ending, which sets the script
// running again.
int transition_number;
int effect_delay_ms;
uint32_t random_state = 1;
void (*effect_wait_observer)(int ms);

// Steps a linear congruential generator modulo 2^32, which the unsigned wrap supplies, and returns
// bits 16-30. From state 1 the state becomes 2745024, so the first value is 41.
int random_value() {
  random_state = random_state * 214013u + 2531011u;
  return static_cast<int>((random_state >> 16) & 0x7FFF);
}

void reset_transition_state() {
  transition_number = 0;
  effect_delay_ms = 30;
  random_state = 1;
}

void effect_wait(int ms) {
  if (effect_wait_observer) effect_wait_observer(ms);
  // Taken after the observer returns, so its time is not part of the pause.
  const uint32_t start = clock_now();
  while (!clock_reached(start, ms)) plat_wait_until(start + static_cast<uint32_t>(ms));
}

void transition_ending() {
  copy_surface(screen_surface, scene_surface);
  switch_mode(mode_script_running);
}

namespace {

// Source copy of a rectangle of the new scene to the same place.
void scene_to(Surface* target, int x, int y, int w, int h) { surface_blit(target, x, y, w, h, scene_surface, x, y); }

// 0-5 -> 0, 6-10 -> 1, 11-15 -> 2, 16-19 -> 3.
int random_variant() {
  // The variants weigh 6, 5, 5 and 4 in 20; a value of 41 gives r = 1, variant 0.
  const int r = random_value() % 20;
  return r <= 5 ? 0 : r <= 10 ? 1 : r <= 15 ? 2 : 3;
}

void soft_wipe(int number) {
  copy_surface(window_dc, saved_surface);
  const int wait = effect_delay_ms / 2;
  switch (number) {
    case 11:
      for (int p = 0; p <= 890; p += 10) {
        effect_wait(wait);
        // Each ten-pixel strip keeps its left edge and widens by a pixel a step: the one at 0 is 1
        // wide at p = 0 and 2 wide at p = 10. x runs from -90 to 890, so the blit has to clip.
        for (int k = 0; k <= 9; ++k) scene_to(window_dc, p - 10 * k, 0, k + 1, screen_height);
      }
      break;
    case 12:
      for (int p = 790; p >= -90; p -= 10) {
        effect_wait(wait);
        // Here the right edge, p + 10 * k, stays put: for 800 the strip is x 799, width 1 at p =
        // 790, then x 798, width 2 at p = 780.
        for (int k = 1; k <= 10; ++k) scene_to(window_dc, p + 9 * k, 0, k, screen_height);
      }
      break;
    case 13:
      for (int p = 590; p >= -90; p -= 10) {
        effect_wait(wait);
        for (int k = 1; k <= 10; ++k) scene_to(window_dc, 0, p + 9 * k, screen_width, k);
      }
      break;
    default:  // 14
      for (int p = 0; p <= 690; p += 10) {
        effect_wait(wait);
        for (int k = 0; k <= 9; ++k) scene_to(window_dc, 0, p - 10 * k, screen_width, k + 1);
      }
      break;
  }
  transition_ending();
}

void blinds_phase(bool columns, int p, int first_off) {
  effect_wait(effect_delay_ms / 2);
  for (int off = first_off; off >= 0; off -= 10) {
    if (columns) scene_to(screen_surface, off + p, 0, 1, screen_height);
    else scene_to(screen_surface, 0, off + p, screen_width, 1);
  }
  // The lines of earlier phases stay in screen_surface, so each copy shows them all.
  copy_surface(window_dc, screen_surface);
}

void blinds(int number) {
  copy_surface(window_dc, saved_surface);
  switch (number) {
    case 21:
      for (int p = 0; p <= 10; ++p) blinds_phase(true, p, 790);
      break;
    case 22:
      for (int p = 10; p >= 1; --p) blinds_phase(true, p, 800);
      break;
    case 23:
      for (int p = 0; p <= 10; ++p) blinds_phase(false, p, 590);
      break;
    default:  // 24
      for (int p = 10; p >= 1; --p) blinds_phase(false, p, 600);
      break;
  }
  transition_ending();
}

void cross_fade() {
  copy_surface(window_dc, saved_surface);
  if (software_fade == 1) {
    for (int t = 60; t <= 240; t += 12) {
      effect_wait(effect_delay_ms / 2);
      blend_kernel().constant(blend_pixels, scene_pixels, previous_scene, t, pixel_bytes / 4);
      surface_touch(blend_surface);
      copy_surface(window_dc, blend_surface);
    }
  } else {
    for (int t = 0; t <= 100; t += 5) {
      effect_wait(effect_delay_ms);
      // screen_surface is not restored between steps, so each blend works on the result of the
      // last; t = 50 gives alpha 127.
      surface_alpha_blend(screen_surface, scene_surface, t * 255 / 100);
      copy_surface(window_dc, screen_surface);
    }
  }
  transition_ending();
}

}  // namespace

void transition_step() {
  if (skip_mode || effects_off) {
    transition_ending();
    return;
  }
  switch (transition_kind(transition_number)) {
    case TransitionKind::cross_fade:
      cross_fade();
      break;
    case TransitionKind::random_wipe:
      soft_wipe(11 + random_variant());
      break;
    case TransitionKind::wipe:
      soft_wipe(transition_number);
      break;
    case TransitionKind::random_blinds:
      blinds(21 + random_variant());
      break;
    case TransitionKind::blinds:
      blinds(transition_number);
      break;
    case TransitionKind::cut:  // 0, and every number the table does not list
      transition_ending();
      break;
  }
}
