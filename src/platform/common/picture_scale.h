// Where the 800x600 picture goes in a window of another size, and its
// nearest-neighbour copy there: the presentation of both backends' scaled
// windows and the mapping of pointer positions through it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

// The picture's place in a target: the largest rectangle of its aspect that
// fits, centred. Target pixel (x, y) inside it shows picture pixel
// ((x - left) * 800 / width, (y - top) * 600 / height), rounded down.
struct PicturePlace {
  int left, top, width, height;
};

PicturePlace place_picture(int target_width, int target_height);

// The picture pixel a target pixel shows; a target pixel outside the
// picture (on a bar) counts as the nearest edge pixel.
void target_to_picture(const PicturePlace& place, int x, int y, int* picture_x, int* picture_y);
// A target pixel in the middle of those that show a picture pixel.
void picture_to_target(const PicturePlace& place, int picture_x, int picture_y, int* x, int* y);

// Whether a picture scaled to another size is drawn with linear filtering
// (each target pixel the blend of the four picture pixels nearest its
// centre) instead of as whole pixels. The pointer's mapping is the same.
extern bool picture_smooth;

// Draws the bottom-up 800x600 picture (4 bytes a pixel) into a top-down
// target of 4-byte pixels, `pitch` bytes a row, at its place; with bars
// true the rest of the target is made black, else it is left alone.
void draw_picture_scaled(uint8_t* target, size_t pitch, int target_width, int target_height, const uint8_t* picture,
                         bool bars);

// Draws only the target pixels that show the picture's rectangle `part`
// (screen coordinates, right and bottom exclusive), as draw_picture_scaled
// draws them, and leaves every other pixel alone. Returns the target
// rectangle they make up (empty when part is).
Rect draw_picture_part_scaled(uint8_t* target, size_t pitch, int target_width, int target_height,
                              const uint8_t* picture, const Rect& part);
