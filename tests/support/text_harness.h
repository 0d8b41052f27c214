// In-process engine set-up for the text, choice and flag tests: surfaces and
// pixel buffers, start-up text settings and modes, and a frame-tick runner
// on the headless virtual clock.
#pragma once

#include <cstdint>
#include <string>

#include "text/message.h"

// Brings the engine to its start-up state with the given UTF-8 script text
// loaded (not scrambled) at cursor 0.
void reset_engine(const std::string& utf8_script);
// Runs frame ticks, one per virtual millisecond, for ms milliseconds.
void run_ticks(int ms);
// Runs ticks until *flag is nonzero; returns the ticks taken, or -1 after limit.
int run_until(const int* flag, int limit = 100000);
// A left click (or right click) at (x, y), as the input routing receives it.
void click_at(int x, int y);
void right_click_at(int x, int y);

// Pixel (x, y) of a surface's picture as red, green, blue.
Colour pixel_at(const Surface* surface, int x, int y);
void fill_surface(Surface* surface, Colour colour);
void fill_buffer(uint8_t* pixels, Colour colour);
// The number of pixels in the rectangle [x0, x1) x [y0, y1) that differ
// from colour.
int pixels_not(const Surface* surface, Colour colour, int x0, int y0, int x1, int y1);
// The number of pixels of the whole surface exactly of colour.
int pixels_of(const Surface* surface, Colour colour);
// The name of the main mode that is set, or "none".
std::string main_mode();
