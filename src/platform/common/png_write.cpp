// PNG writing with zlib: truecolour with or without alpha, 8 bits a
// channel, no filter.
#include "platform/common/png_write.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

#include "platform/platform.h"

namespace {

// Turns rows of pixels into a complete PNG in memory, then hands it back or writes it to a file.
// The surface functions flip bottom-up blue-green-red rows into top-down RGB, and the RGBA one
// keeps its row order. Both kinds put a filter byte before each row and meet in png_bytes, which
// packs the rows and frames them as chunks. Since packing comes first, a failure there leaves the
// named file untouched.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// The length counts the data alone, while the CRC covers type and data, so start is taken after
// the length is written. An empty IEND thus takes 12 bytes: 4 of length 0, 4 of type, 4 of CRC.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  put32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  put32(out, static_cast<uint32_t>(crc));
}

// The PNG file of width x height pixels whose rows (each behind its filter
// byte 0) are raw; colour_type 2 (RGB) or 6 (RGBA). False when it cannot
// be packed.
bool png_bytes(int width, int height, int colour_type, const std::vector<uint8_t>& raw, std::vector<uint8_t>* png) {
  // compressBound gives the worst case; compress2 then replaces packed_size with the real length,
  // to which the buffer is cut.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return false;
  packed.resize(packed_size);

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  put32(header, static_cast<uint32_t>(width));
  put32(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, static_cast<uint8_t>(colour_type), 0, 0, 0});
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", packed);
  chunk(out, "IEND", {});
  *png = std::move(out);
  return true;
}

int write_png(const char* path, int width, int height, int colour_type, const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> out;
  if (!png_bytes(width, height, colour_type, raw, &out)) return 0;
  FILE* f = std::fopen(path, "wb");
  if (!f) return 0;
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // fclose stands first so that the file is closed even after a short write, and a failed last
  // flush counts as failure.
  return std::fclose(f) == 0 && ok ? 1 : 0;
}

std::vector<uint8_t> surface_rows(const uint8_t* pixels) {
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(screen_height) * (1 + screen_width * 3));
  for (int y = 0; y < screen_height; ++y) {
    raw.push_back(0);
    // Row y = 0 of the PNG comes from stored row 599, the last in memory; the fourth byte of each
    // pixel is dropped.
    const uint8_t* row = pixels + static_cast<size_t>(screen_height - 1 - y) * screen_width * 4;
    for (int x = 0; x < screen_width; ++x) {
      raw.push_back(row[x * 4 + 2]);
      raw.push_back(row[x * 4 + 1]);
      raw.push_back(row[x * 4 + 0]);
    }
  }
  return raw;
}

}  // namespace

int write_surface_png(const char* path, const uint8_t* pixels) {
  return write_png(path, screen_width, screen_height, 2, surface_rows(pixels));
}

bool surface_png(const uint8_t* pixels, std::vector<uint8_t>* png) {
  return png_bytes(screen_width, screen_height, 2, surface_rows(pixels), png);
}

int write_rgba_png(const char* path, int width, int height, const uint8_t* rgba) {
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(height) * (1 + width * 4));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    const uint8_t* row = rgba + static_cast<size_t>(y) * width * 4;
    raw.insert(raw.end(), row, row + static_cast<size_t>(width) * 4);
  }
  return write_png(path, width, height, 6, raw);
}
