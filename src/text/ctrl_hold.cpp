// Ctrl held alone: the skip it starts once it has been held a moment, so
// that Ctrl+C and the other chords skip nothing on their way.
#include <cstdint>

#include "core/state.h"
#include "text/message.h"

int ctrl_held;

namespace {

uint32_t ctrl_down_at;
// Whether no other key has gone down since Ctrl did.
bool ctrl_alone;

}  // namespace

void hold_ctrl() {
  if (ctrl_held == 1) return;
  ctrl_held = 1;
  ctrl_down_at = clock_now();
  ctrl_alone = true;
  keep_screen_text();
  // A skip already going on is Ctrl's at once: it ends at the first page
  // not read, as Ctrl's own skip does.
  if (skip_mode == 1) ctrl_skip = 1;
}

void ctrl_chord() {
  if (ctrl_held != 1) return;
  ctrl_alone = false;
  if (ctrl_skip == 1) end_ctrl_skip();
}

void release_ctrl() {
  ctrl_held = 0;
  end_ctrl_skip();
}

void arm_ctrl_skip() {
  if (ctrl_held == 1 && ctrl_skip == 0 && ctrl_alone && clock_reached(ctrl_down_at, ctrl_skip_delay_ms)) ctrl_skip = 1;
}

int ctrl_skip_due(uint32_t* moment) {
  if (ctrl_held != 1 || ctrl_skip == 1 || !ctrl_alone) return 0;
  *moment = ctrl_down_at + static_cast<uint32_t>(ctrl_skip_delay_ms);
  return 1;
}
