// The program's icon, drawn in code at any size: the window's icon and the
// PNG files installed for the desktop's menus come from the same drawing.
#pragma once

#include <cstdint>

// Draws the icon size x size pixels into rgba (red, green, blue, alpha a
// pixel, rows top-down, 4 * size bytes a row, alpha not premultiplied).
void draw_program_icon(int size, uint8_t* rgba);
