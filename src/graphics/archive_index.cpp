// Archive indices and entry reading: plain file and byte work, no drawing.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics/archive.h"
#include "platform/platform.h"

// Fills the index tables from the end of an archive file and reads single entries through them.
// read_archive_index has to run for an archive before its entries can be found, since a table
// still zero has sizes of 0, which count as nothing to read. Both the size query and the whole
// read go through open_archive_entry, which limits an entry to its file.
int32_t archive_keys[archive_count][archive_slot_count];
int32_t archive_offsets[archive_count][archive_slot_count];
int32_t archive_sizes[archive_count][archive_slot_count];

void read_archive_index(int archive) {
  finish_warming_pictures();
  if (archive < 0 || archive >= archive_count) return;
  // Kept pictures go by slot, and a slot may describe another entry after this. They go even if
  // the file then cannot be opened, while the old tables stay.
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
  // A failed seek gives a negative end and is refused here too. In a file of 1000 bytes, an entry
  // at 900 with length 300 is cut to 100.
  if (end > offset && plat_file_seek(file, offset, seek_begin) == offset) {
    *size = static_cast<size_t>(length < end - offset ? length : end - offset);
    return file;
  }
  plat_file_close(file);
  return -1;
}

size_t read_entry_bytes(int file, uint8_t* block, size_t size) {
  const size_t got = plat_file_read(file, block, size);
  // Only the bytes read are changed, so zeros the caller put behind them stay zero, as load_entry
  // relies on.
  for (size_t i = 0; i < got; ++i) block[i] = static_cast<uint8_t>(block[i] - entry_scramble_constant);
  return got;
}

size_t archive_entry_size(int archive, int slot) {
  // Needs no initial value: open_archive_entry sets it to 0 before anything can fail.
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
