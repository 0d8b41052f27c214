// The game controller's buttons as mouse and key messages.
#include "platform/common/pad.h"

#include <cstring>

#include "platform/platform.h"

// Turns controller input into mouse and keyboard terms. A button's name gives its enum value, a
// press or release becomes at most one message through the caller's post function, and a stick's
// deflection becomes whole pixels. No state is kept here between calls, so the caller holds each
// axis's carry.
bool pad_button_named(const char* name, PadButton* button) {
  // Must keep the order of PadButton, as the index is cast to it.
  static const char* const names[] = {"a", "b", "x", "y", "start", "back", "lb", "rb", "up", "down", "left", "right"};
  for (int i = 0; i < static_cast<int>(sizeof names / sizeof names[0]); ++i) {
    if (std::strcmp(name, names[i]) == 0) {
      *button = static_cast<PadButton>(i);
      return true;
    }
  }
  return false;
}

void post_pad_button(PadButton button, bool down, int x, int y, void (*post)(uint32_t id, uintptr_t w, intptr_t l)) {
  const intptr_t at = pack_position(x, y);
  const uint32_t key = down ? msg_key_down : msg_key_up;
  switch (button) {
    case pad_a:
      post(down ? msg_left_down : msg_left_up, 0, at);
      break;
    case pad_b:
      post(down ? msg_right_down : msg_right_up, 0, at);
      break;
    case pad_up:
      post(key, key_up, 0);
      break;
    case pad_down:
      post(key, key_down, 0);
      break;
    case pad_left:
      post(key, key_left, 0);
      break;
    case pad_right:
      post(key, key_right, 0);
      break;
    case pad_rb:
      post(key, key_control, down ? static_cast<intptr_t>(key_with_ctrl) : 0);
      break;
    case pad_lb:
      // A wheel notch has no release, so letting go posts nothing.
      if (down) post(msg_mouse_wheel, pack_wheel(wheel_notch), at);
      break;
    case pad_start:
      post(key, key_escape, 0);
      break;
    case pad_back:
      post(key, 'H', 0);
      break;
    case pad_y:
      post(key, key_page_up, 0);
      break;
    case pad_x:
      post(key, key_f1, 0);
      break;
  }
}

int stick_motion(int axis, int elapsed_ms, double* carry) {
  // Dropping the fraction keeps it out of the next push.
  if (axis > -stick_dead_zone && axis < stick_dead_zone) {
    *carry = 0;
    return 0;
  }
  // From the edge of the dead zone to full deflection, the speed grows
  // from nothing to the top speed.
  const double edge = axis > 0 ? stick_dead_zone : -stick_dead_zone;
  // Negative for a negative axis. Axis 20000 gives 12000 / 24767, about 0.485; over 16 ms that is
  // 4.65 pixels: 4 returned, 0.65 carried.
  const double share = (axis - edge) / (32767.0 - stick_dead_zone);
  *carry += share * stick_top_speed * elapsed_ms / 1000.0;
  // Truncates toward zero, so the carry keeps the motion's sign.
  const int whole = static_cast<int>(*carry);
  *carry -= whole;
  return whole;
}
