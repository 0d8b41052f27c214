// The preferences screen: opening and closing over the window, and what
// the keys and the pointer do on it.
#include "screens/preferences_screen.h"

#include "core/preferences.h"
#include "core/state.h"
#include "graphics/surfaces.h"
#include "persist/preferences_file.h"
#include "screens/preferences_view.h"
#include "text/notices.h"

int preferences_open;
int preferences_focus;

namespace {

PreferencesLook look = {0, part_none, -1, part_none, -1};
// The window as the game left it, without the notices: what the screen is
// drawn over and what comes back when it closes.
Surface* under;
// Where the pointer was last, for the game once the screen has gone.
int pointer_x, pointer_y;

void draw() {
  look.focus = preferences_focus;
  draw_preferences(window_dc, under, look);
}

void change(int row, int value) {
  if (*preference_rows[row].value == value) return;
  *preference_rows[row].value = value;
  apply_preferences();
  save_preference(row);
}

void step(int row, bool up) { change(row, preference_stepped(row, up)); }

// Return, Space or a click on a row: a switch turns over, a number steps up.
void press_row(int row) { step(row, true); }

void point(int x, int y) {
  pointer_x = x;
  pointer_y = y;
  look.hover = preferences_part_at(x, y, &look.hover_row);
}

bool inside(const Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

}  // namespace

PreferencePart preferences_part_at(int x, int y, int* row) {
  *row = -1;
  if (inside(preferences_place(part_close, 0), x, y)) return part_close;
  for (int r = 0; r < preference_row_count; ++r) {
    if (!inside(preferences_place(part_row, r), x, y)) continue;
    *row = r;
    if (inside(preferences_place(part_less, r), x, y)) return part_less;
    if (inside(preferences_place(part_more, r), x, y)) return part_more;
    return part_row;
  }
  return part_none;
}

void open_preferences() {
  if (preferences_open || !window_dc) return;
  if (!under) under = surface_create();
  copy_surface(under, window_without_notices());
  preferences_open = 1;
  pointer_x = mouse_x;
  pointer_y = mouse_y;
  look = {preferences_focus, part_none, -1, part_none, -1};
  point(mouse_x, mouse_y);
  draw();
}

void close_preferences() {
  if (!preferences_open) return;
  preferences_open = 0;
  copy_surface(window_dc, under);
  // The notices come back over the game's picture, and the game hears
  // where the pointer went meanwhile, as a move would tell it.
  notice_step();
  mouse_x = pointer_x;
  mouse_y = pointer_y;
}

void redraw_preferences() {
  if (preferences_open) draw();
}

void preferences_key(uint32_t id, uintptr_t key) {
  const int rows = preference_row_count;
  if (id == msg_key_down) {
    if (key == key_up) preferences_focus = (preferences_focus + rows - 1) % rows;
    else if (key == key_down) preferences_focus = (preferences_focus + 1) % rows;
    else if (key == key_left || key == key_right) step(preferences_focus, key == key_right);
    else return;
  } else if (key == key_return || key == key_space) {
    press_row(preferences_focus);
  } else if (key == key_tab) {
    preferences_focus = (preferences_focus + 1) % rows;
  } else if (key == key_escape || key == 'P' || key == key_f1) {
    close_preferences();
    return;
  } else {
    return;
  }
  draw();
}

void preferences_mouse(uint32_t id, int x, int y) {
  const PreferencesLook before = look;
  point(x, y);
  if (id == msg_right_up) {
    close_preferences();
    return;
  }
  if (id == msg_left_down) {
    look.held = look.hover;
    look.held_row = look.hover_row;
    if (look.hover_row >= 0) preferences_focus = look.hover_row;
  } else if (id == msg_left_up) {
    const PreferencePart held = look.held;
    const int row = look.held_row;
    look.held = part_none;
    look.held_row = -1;
    if (held != part_none && held == look.hover && row == look.hover_row) {
      if (held == part_close) {
        close_preferences();
        return;
      }
      if (held == part_less || held == part_more) step(row, held == part_more);
      else press_row(row);
    }
  }
  if (look.hover != before.hover || look.hover_row != before.hover_row || look.held != before.held ||
      look.held_row != before.held_row || preferences_focus != before.focus || id == msg_left_up)
    draw();
}
