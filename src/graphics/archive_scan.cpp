// An archive's index area read into its tables, and the archive's file
// name: byte work alone, for the engine and the authoring tool.
#include <cstdio>
#include <cstring>

#include "core/decimal.h"
#include "graphics/archive.h"

namespace {

// Copies the bytes from p up to the next comma (or the end of the area) into
// a field, keeping at most index_number_chars of them, converts the field
// and moves p past the comma.
int32_t read_index_number(const uint8_t* area, size_t size, size_t* p) {
  char field[index_number_chars + 1];
  size_t kept = 0;
  while (*p < size && area[*p] != ',') {
    if (kept < index_number_chars) field[kept++] = static_cast<char>(area[*p]);
    ++*p;
  }
  field[kept] = 0;
  if (*p < size) ++*p;
  return decimal_value(field);
}

}  // namespace

int scan_archive_index(const uint8_t* area, size_t size, int32_t* keys, int32_t* offsets, int32_t* sizes) {
  int n = 0;
  size_t p = 0;
  for (size_t budget = index_area_bytes; budget > 0 && p < size; --budget) {
    if (p + 4 <= size && std::memcmp(area + p, "file", 4) == 0) {
      p += 9;
      const int32_t key = read_index_number(area, size, &p);
      const int32_t offset = read_index_number(area, size, &p);
      const int32_t length = read_index_number(area, size, &p);
      // Records after the 255th have no slot and are ignored.
      if (n < archive_slot_count) {
        keys[n] = key;
        offsets[n] = offset;
        sizes[n] = length;
        ++n;
      }
    } else {
      ++p;
    }
  }
  for (int i = n; i < archive_slot_count; ++i) keys[i] = offsets[i] = sizes[i] = 0;
  return n;
}

void archive_file_name(int archive, char* name) { std::snprintf(name, 8, "%02d.kvo", archive % 100); }
