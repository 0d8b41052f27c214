// Test support for pictures: archives built with the project's own writer,
// pictures made and read back by ImageMagick, and the engine's surfaces.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kvo.h"
#include "support/fixture.h"

// Builds archive NN.kvo in the folder from (key, file bytes) pairs.
void write_archive(const GameFolder& game, int archive, const std::vector<ArchiveInput>& entries);

// The engine as start-up leaves it, with its surfaces and buffers.
void ensure_surfaces();

// Runs ImageMagick's convert with the given arguments; false on failure.
bool magick(const std::string& arguments);

// What ImageMagick reads from a picture file: width, height and the colour
// channels as red, green, blue bytes row by row from the top, alpha ignored.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};
RgbImage magick_read(const std::string& path);

struct RgbColour {
  uint8_t red, green, blue;
};
// A BMP of w x h, 24 bits, made here byte by byte: colour_at gives each
// pixel, (0, 0) at the top left.
std::string bmp_of(int w, int h, const std::function<RgbColour(int x, int y)>& colour_at);
// A BMP of one flat colour.
std::string flat_bmp(int w, int h, uint8_t red, uint8_t green, uint8_t blue);

// The pixel of a bottom-up buffer at screen (x, y) as 0xRRGGBB.
uint32_t pixel_at(const uint8_t* pixels, int x, int y);
