// What the player's keys and pointer do to the game's own message box, up to
// the answer.
#pragma once

#include <cstdint>

#include "platform/common/message_box_view.h"

struct BoxInput {
  BoxLook look;    // focus on the first button (Yes or OK), nothing under the pointer or held
  int answer = 0;  // 0 while the box is open, then what plat_message_box returns
};

// A key (a KeyCode, or 'Y' and 'N') that went down and came up again while
// the box was open. Return and Space press the focused button, Y answers Yes
// (OK), N No, Esc No (OK); Left, Right and Tab (back with `back`) move the
// focus.
void box_key(BoxInput* input, const BoxLayout& layout, uint32_t key, bool back);
// The window closed: as Esc.
void box_cancel(BoxInput* input, const BoxLayout& layout);
// The pointer at picture point (x, y): what it is over lights. A button is
// pressed by the left button going down and coming up on it.
void box_pointer_move(BoxInput* input, const BoxLayout& layout, int x, int y);
void box_pointer_down(BoxInput* input, const BoxLayout& layout, int x, int y);
void box_pointer_up(BoxInput* input, const BoxLayout& layout, int x, int y);
