// Archive indices and entry reading: plain file and byte work, no drawing.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/decimal.h"
#include "graphics/archive.h"
#include "platform/platform.h"

int32_t archive_keys[archive_count][archive_slot_count];
int32_t archive_offsets[archive_count][archive_slot_count];
int32_t archive_sizes[archive_count][archive_slot_count];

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

void read_archive_index(int archive) {
  finish_warming_pictures();
  if (archive < 0 || archive >= archive_count) return;
  forget_kept_pictures(archive);
  char name[8];
  archive_file_name(archive, name);
  const int file = plat_file_open(name, file_read);
  if (file < 0) return;
  static uint8_t area[index_area_bytes];
  std::memset(area, 0, sizeof area);
  // A file shorter than the index area cannot be positioned so and is read
  // whole from its start.
  if (plat_file_seek(file, -static_cast<long long>(index_area_bytes), seek_end) < 0)
    plat_file_seek(file, 0, seek_begin);
  const size_t got = plat_file_read(file, area, index_area_bytes);
  plat_file_close(file);
  scan_archive_index(area, got, archive_keys[archive], archive_offsets[archive], archive_sizes[archive]);
}

int open_archive_entry(int archive, int slot, size_t* size) {
  *size = 0;
  if (archive < 0 || archive >= archive_count || slot < 0 || slot >= archive_slot_count) return -1;
  const long long offset = archive_offsets[archive][slot];
  const long long length = archive_sizes[archive][slot];
  if (offset < 0 || length <= 0) return -1;
  char name[8];
  archive_file_name(archive, name);
  const int file = plat_file_open(name, file_read);
  if (file < 0) return -1;
  const long long end = plat_file_seek(file, 0, seek_end);
  if (end > offset && plat_file_seek(file, offset, seek_begin) == offset) {
    *size = static_cast<size_t>(length < end - offset ? length : end - offset);
    return file;
  }
  plat_file_close(file);
  return -1;
}

size_t read_entry_bytes(int file, uint8_t* block, size_t size) {
  const size_t got = plat_file_read(file, block, size);
  for (size_t i = 0; i < got; ++i) block[i] = static_cast<uint8_t>(block[i] - entry_scramble_constant);
  return got;
}

size_t archive_entry_size(int archive, int slot) {
  size_t size;
  const int file = open_archive_entry(archive, slot, &size);
  if (file >= 0) plat_file_close(file);
  return size;
}

size_t read_archive_entry(int archive, int slot, uint8_t* block, size_t capacity) {
  size_t want;
  const int file = open_archive_entry(archive, slot, &want);
  if (file < 0) return 0;
  const size_t got = read_entry_bytes(file, block, want < capacity ? want : capacity);
  plat_file_close(file);
  return got;
}
