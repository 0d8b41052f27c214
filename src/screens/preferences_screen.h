// The player's preferences screen: a box over the window, in the style of
// the game's message boxes, that lists the preferences with their values.
// It is drawn on the window alone, over what it shows dimmed, and takes
// all input while it is open; the game stands still under it (no frame
// step runs but the music's) and its pictures and modes stay as they were.
// Every change takes effect and is written to the preferences file at once.
#pragma once

#include <cstdint>

// 1 while the screen is open.
extern int preferences_open;
// The row with the keyboard's focus, and the value of the part under the
// pointer (a PreferencePart), for tests and the replay's state.
extern int preferences_focus;

// What a place on the screen is.
enum PreferencePart { part_none, part_row, part_less, part_more, part_close };

void open_preferences();
void close_preferences();
// A key going down (arrows: the focus moves, the value changes, again as the
// key repeats) or coming up (Return and Space change the value, Tab moves
// on, Esc, P and F1 close).
void preferences_key(uint32_t id, uintptr_t key);
// A mouse message at picture point (x, y): a button lights under the
// pointer and is pressed by the left button going down and up on it; a
// right click closes.
void preferences_mouse(uint32_t id, int x, int y);
// Draws the screen on the window again (the window system lost it).
void redraw_preferences();
// What lies at picture point (x, y), and on which row (or -1).
PreferencePart preferences_part_at(int x, int y, int* row);
