/*
 * Makes picture data for tests and reads pictures back for comparison. bmp_of and flat_bmp both
 * start from blank_bmp, which writes the headers and hands back the padded row length they need to
 * place pixels. Both store rows from the bottom up, each pixel as blue, green, red. magick_read
 * gives the opposite order, rows from the top in red, green, blue.
 */
#include "support/pictures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics/surfaces.h"
#include "support/engine_env.h"

void write_archive(const GameFolder& game, int archive, const std::vector<ArchiveInput>& entries) {
  std::string built, error;
  ASSERT_TRUE(build_archive(entries, &built, &error)) << error;
  char name[16];
  std::snprintf(name, sizeof name, "%02d.kvo", archive);
  game.file(name, built);
}

void ensure_surfaces() { reset_engine_for_test(); }

bool magick(const std::string& arguments) {
  const std::string command = "convert " + arguments + " 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

RgbImage magick_read(const std::string& path) {
  RgbImage image;
  // `[0]` takes only the first frame. info:- prints the size line before rgb:- sends the raw
  // pixels down the same pipe, so one run gives both.
  const std::string command = "convert '" + path + "[0]' -alpha off -depth 8 -format '%w %h\\n' -write info:- rgb:-";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return image;
  // The size line ends in one line feed; a "\n" in the format would also
  // swallow the first pixel bytes that look like white space.
  if (std::fscanf(pipe, "%d %d", &image.width, &image.height) == 2 && std::fgetc(pipe) == '\n' && image.width > 0 &&
      image.height > 0) {
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    // After a short read rgb is empty while width and height stay set, so an empty rgb is the sign
    // of failure.
    if (std::fread(image.rgb.data(), 1, image.rgb.size(), pipe) != image.rgb.size()) image.rgb.clear();
  }
  ::pclose(pipe);
  return image;
}

namespace {

// A BMP of w x h, 24 bits, its header written and its rows zero.
std::string blank_bmp(int w, int h, int* row) {
  *row = (w * 3 + 3) & ~3;
  // The headers take 54 bytes, 14 for the file and 40 for the picture. Rows are padded to a
  // multiple of 4: 5 pixels need 15 bytes and occupy 16.
  const uint32_t size = 54 + static_cast<uint32_t>(*row * h);
  std::string b(size, '\0');
  // Copies in the host's byte order, which matches the format's little-endian fields only on a
  // little-endian machine.
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  put16(26, 1);
  put16(28, 24);
  return b;
}

void put_pixel(char* p, const RgbColour& c) {
  p[0] = static_cast<char>(c.blue);
  p[1] = static_cast<char>(c.green);
  p[2] = static_cast<char>(c.red);
}

}  // namespace

std::string bmp_of(int w, int h, const std::function<RgbColour(int x, int y)>& colour_at) {
  int row;
  std::string b = blank_bmp(w, h, &row);
  // y counts rows as stored, from the bottom, while colour_at counts from the top: with h = 600,
  // stored row 0 asks for y = 599.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) put_pixel(&b[54 + y * row + x * 3], colour_at(x, h - 1 - y));
  return b;
}

std::string flat_bmp(int w, int h, uint8_t red, uint8_t green, uint8_t blue) {
  int row;
  std::string b = blank_bmp(w, h, &row);
  for (int x = 0; x < w; ++x) put_pixel(&b[54 + x * 3], RgbColour{red, green, blue});
  for (int y = 1; y < h; ++y) std::memcpy(&b[54 + y * row], &b[54], static_cast<size_t>(row));
  return b;
}

uint32_t pixel_at(const uint8_t* pixels, int x, int y) {
  const uint8_t* p = pixels + pixel_offset(x, y);
  return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}
