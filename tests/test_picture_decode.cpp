// Picture decoding against ImageMagick: each file is written by ImageMagick
// (or assembled here where it writes no such form) and what the engine
// decodes must equal what ImageMagick reads back, pixel for pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "graphics/archive.h"
#include "graphics/surfaces.h"
#include "support/pictures.h"

namespace {

uint32_t u32(const std::string& b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
void put_u32(std::string& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }

// Header size, bits per pixel and compression of a BMP.
std::string bmp_form(const std::string& b) {
  if (b.size() < 34 || b[0] != 'B') return "not a bmp";
  const uint32_t header = u32(b, 14);
  if (header == 12) return "12/" + std::to_string(static_cast<uint8_t>(b[24]));
  return std::to_string(header) + "/" + std::to_string(static_cast<uint8_t>(b[28])) + "/" + std::to_string(u32(b, 30));
}

// The same bitmap stored top-down: rows reversed, negative height.
std::string top_down(std::string b) {
  const uint32_t off = u32(b, 10), w = u32(b, 18), h = u32(b, 22), bits = static_cast<uint8_t>(b[28]);
  const size_t row = ((w * bits + 31) / 32) * 4;
  std::string flipped = b.substr(0, off);
  for (uint32_t y = h; y-- > 0;) flipped += b.substr(off + y * row, row);
  put_u32(flipped, 22, static_cast<uint32_t>(-static_cast<int32_t>(h)));
  return flipped;
}

// A V5 header cut down to a V4 one (the last 16 bytes dropped).
std::string v4_header(const std::string& b) {
  std::string v4 = b.substr(0, 14 + 108) + b.substr(14 + 124);
  put_u32(v4, 14, 108);
  put_u32(v4, 10, u32(b, 10) - 16);
  put_u32(v4, 2, static_cast<uint32_t>(v4.size()));
  return v4;
}

std::string plain_rgb(std::string b) {
  put_u32(b, 30, 0);
  return b;
}

// A 12x3 RLE4 bitmap with encoded runs and an absolute run.
std::string rle4_bmp() {
  const unsigned char rows[] = {
      0x05, 0x12, 0x00, 0x07, 0x34, 0x56, 0x78, 0x90, 0x00, 0x00,  // bottom line
      0x0C, 0xAB, 0x00, 0x00,                                      // middle line
      0x06, 0xCD, 0x06, 0xEF, 0x00, 0x01,                          // top line, end
  };
  std::string b(14 + 40 + 64, '\0');
  b[0] = 'B';
  b[1] = 'M';
  put_u32(b, 10, 14 + 40 + 64);
  put_u32(b, 14, 40);
  put_u32(b, 18, 12);
  put_u32(b, 22, 3);
  b[26] = 1;
  b[28] = 4;
  put_u32(b, 30, 2);  // RLE4
  put_u32(b, 34, sizeof rows);
  put_u32(b, 46, 16);
  for (int i = 0; i < 16; ++i) put_u32(b, 54 + i * 4, static_cast<uint32_t>(i * 0x0F1B2D + 0x102030) & 0xFFFFFF);
  b.append(reinterpret_cast<const char*>(rows), sizeof rows);
  put_u32(b, 2, static_cast<uint32_t>(b.size()));
  return b;
}

struct DecodeCase {
  const char* name;
  const char* source;     // "small" or "large"
  std::string arguments;  // convert options and output format; empty: made here
  std::string form;       // the BMP form the file must have ("" for other formats)
  std::function<std::string(const std::string&)> rework;
  int tolerance;
};

TEST(PictureDecode, MatchesImageMagick) {
  GameFolder game;
  const std::string dir = game.path() + "/";
  ASSERT_TRUE(magick("-seed 3 -size 97x61 plasma:fractal '" + dir + "small.png'"));
  ASSERT_TRUE(magick("-seed 4 -size 900x650 plasma:fractal '" + dir + "large.png'"));
  const std::string alpha = "-alpha set -channel A -fx 'i/w' +channel ";
  const DecodeCase cases[] = {
      {"bmp 1 bit", "small", "-monochrome BMP3:", "40/1/0", nullptr, 0},
      {"bmp 4 bits", "small", "-colors 16 -compress None BMP3:", "40/4/0", nullptr, 0},
      {"bmp 8 bits", "small", "-colors 200 -compress None BMP3:", "40/8/0", nullptr, 0},
      {"bmp rle8", "small", "-colors 200 -compress RLE BMP3:", "40/8/1", nullptr, 0},
      {"bmp rle4", "small", "", "40/4/2", [](const std::string&) { return rle4_bmp(); }, 0},
      // The two decoders widen 5-bit channels differently.
      {"bmp 16 bits 565", "small", "-define bmp:subtype=RGB565 BMP:", "124/16/3", nullptr, 1},
      // Written with a bit-fields tag but no masks; as plain RGB it is the
      // usual 5-5-5 form.
      {"bmp 16 bits 555", "small", "-define bmp:subtype=RGB555 BMP3:", "40/16/0", plain_rgb, 1},
      {"bmp 24 bits", "small", "-type truecolor BMP3:", "40/24/0", nullptr, 0},
      {"bmp 24 bits top-down", "small", "-type truecolor BMP3:", "40/24/0", top_down, 0},
      {"bmp 32 bits, bit fields, alpha", "small", alpha + "BMP:", "124/32/3", nullptr, 0},
      {"bmp 32 bits, v4 header", "small", alpha + "BMP:", "108/32/3", v4_header, 0},
      {"bmp os/2", "small", "BMP2:", "12/24", nullptr, 0},
      {"jpeg baseline", "small", "-quality 90 JPEG:", "", nullptr, 0},
      {"jpeg progressive", "small", "-interlace Plane JPEG:", "", nullptr, 0},
      {"jpeg greyscale", "small", "-colorspace Gray JPEG:", "", nullptr, 0},
      {"gif", "small", "GIF:", "", nullptr, 0},
      {"gif interlaced", "small", "-interlace Line GIF:", "", nullptr, 0},
      {"gif 87a", "small", "GIF87:", "", nullptr, 0},
      {"png", "small", "PNG24:", "", nullptr, 0},
      {"png with alpha", "small", alpha + "PNG32:", "", nullptr, 0},
      {"icon", "small", "ICO:", "", nullptr, 0},
      {"larger than the screen", "large", "-quality 95 JPEG:", "", nullptr, 0},
  };
  ensure_surfaces();
  int n = 0;
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // ImageMagick knows an icon by its name only.
    const bool icon = c.arguments.ends_with("ICO:");
    const std::string file = dir + "case" + std::to_string(n++) + (icon ? ".ico" : "");
    if (!c.arguments.empty()) {
      ASSERT_TRUE(magick("'" + dir + c.source + ".png' " + c.arguments + "'" + file + "'"));
    }
    std::string bytes = game.read(file.substr(dir.size()));
    if (c.rework) {
      bytes = c.rework(bytes);
      game.file(file.substr(dir.size()), bytes);
    }
    if (!c.form.empty()) {
      ASSERT_EQ(bmp_form(bytes), c.form);
    }
    const RgbImage want = magick_read(file);
    ASSERT_FALSE(want.rgb.empty());
    std::memset(staging_pixels, 0x77, pixel_bytes);
    ASSERT_EQ(plat_decode_picture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), staging_surface), 1);
    int worst = 0, outside = 0, spare = 0;
    for (int y = 0; y < screen_height; ++y)
      for (int x = 0; x < screen_width; ++x) {
        const uint8_t* p = staging_pixels + pixel_offset(x, y);
        spare |= p[3];
        if (x >= want.width || y >= want.height) {
          outside |= p[0] | p[1] | p[2];
          continue;
        }
        const uint8_t* q = &want.rgb[(static_cast<size_t>(y) * want.width + x) * 3];
        for (int ch = 0; ch < 3; ++ch) worst = std::max(worst, std::abs(p[2 - ch] - q[ch]));
      }
    EXPECT_LE(worst, c.tolerance);
    EXPECT_EQ(outside, 0) << "outside the picture must be black";
    EXPECT_EQ(spare, 0) << "byte 3 must be zero";
  }
}

// A valid 5000 x 5000 RLE8 bitmap of one colour, about 200 KB.
std::string huge_rle8_bmp() {
  const int side = 5000;
  std::string rows;
  for (int y = 0; y < side; ++y) {
    for (int left = side; left > 0; left -= 250) rows += std::string("\xFA\x01", 2);
    rows += std::string("\0\0", 2);
  }
  rows += std::string("\0\1", 2);
  std::string b(14 + 40 + 8, '\0');
  b[0] = 'B';
  b[1] = 'M';
  put_u32(b, 10, 14 + 40 + 8);
  put_u32(b, 14, 40);
  put_u32(b, 18, side);
  put_u32(b, 22, side);
  b[26] = 1;
  b[28] = 8;
  put_u32(b, 30, 1);  // RLE8
  put_u32(b, 34, static_cast<uint32_t>(rows.size()));
  put_u32(b, 46, 2);
  put_u32(b, 58, 0x00FF00);
  b += rows;
  put_u32(b, 2, static_cast<uint32_t>(b.size()));
  return b;
}

// A PNG whose second chunk claims nearly 2 GB that the file does not hold.
std::string chunk_past_the_end_png() {
  std::string b("\x89PNG\r\n\x1A\n", 8);
  b += std::string(
      "\0\0\0\x0D"
      "IHDR",
      8);
  b += std::string("\0\0\x03\x20\0\0\x02\x58\x08\x02\0\0\0", 13);  // 800x600, 8-bit RGB
  b += std::string("\0\0\0\0", 4);                                 // CRC (not checked first)
  b += std::string(
      "\x7F\xFF\xFF\xF0"
      "cHRM",
      8);
  b += std::string(64, '\0');
  return b;
}

// 4096 x 4096 at 32 bits is the largest picture that decodes; one column or
// row more fails. Flat colours keep the files small.
TEST(PictureDecode, SizeLimitIs4096By4096) {
  GameFolder game;
  const struct { int width, height, decodes; } cases[] = {{4096, 4096, 1}, {4097, 4096, 0}, {4096, 4097, 0}};
  ensure_surfaces();
  for (const auto& c : cases) {
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    SCOPED_TRACE(size);
    ASSERT_TRUE(magick("-size " + size + " xc:'#0A141E' PNG8:'" + game.path() + "/flat.png'"));
    const std::string bytes = game.read("flat.png");
    ASSERT_LT(bytes.size(), picture_block_bytes);
    std::memset(staging_pixels, 0x33, pixel_bytes);
    EXPECT_EQ(plat_decode_picture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), staging_surface),
              c.decodes);
    const uint32_t want = c.decodes ? 0x0A141Eu : 0x333333u;
    EXPECT_EQ(pixel_at(staging_pixels, 0, 0), want);
    EXPECT_EQ(pixel_at(staging_pixels, screen_width - 1, screen_height - 1), want);
  }
}

TEST(PictureDecode, FailureLeavesThePictureAsItWas) {
  ensure_surfaces();
  std::memset(staging_pixels, 0x33, pixel_bytes);
  const std::string bmp = flat_bmp(4, 4, 1, 2, 3);
  // The last one is sound but would need 100 MB at 32 bits: refused.
  const std::string damaged[] = {std::string(100, '\0'),  "BM", bmp.substr(0, 30), "GIF89a\x01", huge_rle8_bmp(),
                                 chunk_past_the_end_png()};
  for (const std::string& d : damaged)
    EXPECT_EQ(plat_decode_picture(reinterpret_cast<const uint8_t*>(d.data()), d.size(), staging_surface), 0);
  EXPECT_EQ(staging_pixels[0], 0x33);
  EXPECT_EQ(staging_pixels[pixel_bytes - 1], 0x33);
}

// Pictures of formats that SDL2_image reads but an entry may not hold: each
// is a sound picture, as ImageMagick reads it back, and is still refused.
TEST(PictureDecode, OtherFormatsAreRefused) {
  GameFolder game;
  const std::string dir = game.path() + "/";
  ASSERT_TRUE(magick("-seed 5 -size 40x30 plasma:fractal '" + dir + "source.png'"));
  const char* formats[] = {"TIFF", "WEBP", "PCX", "XPM", "TGA"};
  ensure_surfaces();
  for (const char* format : formats) {
    SCOPED_TRACE(format);
    const std::string name = std::string("picture.") + format;
    if (!magick("'" + dir + "source.png' " + format + ":'" + dir + name + "'"))
      GTEST_SKIP() << "ImageMagick cannot write " << format;
    ASSERT_FALSE(magick_read(dir + name).rgb.empty());
    const std::string bytes = game.read(name);
    std::memset(staging_pixels, 0x33, pixel_bytes);
    EXPECT_EQ(plat_decode_picture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), staging_surface), 0);
    EXPECT_EQ(pixel_at(staging_pixels, 0, 0), 0x333333u);
  }
}

}  // namespace
