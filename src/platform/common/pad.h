// A game controller's buttons, as the messages of the mouse and keys they
// stand for: both backends post them so.
#pragma once

#include <cstdint>

enum PadButton {
  pad_a,
  pad_b,
  pad_x,
  pad_y,
  pad_start,
  pad_back,
  pad_lb,
  pad_rb,
  pad_up,
  pad_down,
  pad_left,
  pad_right
};

// The button of a name ("a", "b", "x", "y", "start", "back", "lb", "rb",
// "up", "down", "left", "right"); false for another name.
bool pad_button_named(const char* name, PadButton* button);

// Posts what a press (down) or a release of the button stands for, with
// the pointer at (x, y): A the left button, B the right one, the D-pad the
// arrow keys, RB Ctrl held, LB a notch of the wheel up (on the press),
// Start Esc, Back the H key, Y PageUp (back a page), X the F1 key (the
// preferences).
void post_pad_button(PadButton button, bool down, int x, int y, void (*post)(uint32_t id, uintptr_t w, intptr_t l));

// The left stick moves the pointer as fast as it is pushed: up to
// stick_top_speed pixels of the picture a second at full deflection, and
// not at all inside the dead zone. The pixels to move for a stick's axis
// (-32768..32767) held for elapsed_ms; *carry keeps the fraction of a
// pixel for the next step.
constexpr int stick_dead_zone = 8000;
constexpr int stick_top_speed = 600;
int stick_motion(int axis, int elapsed_ms, double* carry);
