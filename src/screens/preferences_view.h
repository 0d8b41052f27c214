// The preferences screen's look: where its parts lie in the 800x600
// picture and how it is drawn over the picture behind it.
#pragma once

#include "platform/platform.h"
#include "screens/preferences_screen.h"

// What the screen looks like at a moment.
struct PreferencesLook {
  int focus;             // the row with the keyboard's focus
  PreferencePart hover;  // what is under the pointer
  int hover_row;         // its row, or -1
  PreferencePart held;   // what the left button went down on
  int held_row;
};

// The place of a part (of row `row` for the parts of a row).
Rect preferences_place(PreferencePart part, int row);
// Draws into dst the picture `under` at half its brightness with the
// screen on top.
void draw_preferences(Surface* dst, const Surface* under, const PreferencesLook& look);
