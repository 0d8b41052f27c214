// Picture archives.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int archive_count = 100;
constexpr int archive_slot_count = 255;
constexpr size_t index_area_bytes = 12750;
constexpr size_t picture_block_bytes = 1920001;

// ArchiveIndex: keys, offsets and sizes by archive and slot.
extern int32_t archive_keys[archive_count][archive_slot_count];
extern int32_t archive_offsets[archive_count][archive_slot_count];
extern int32_t archive_sizes[archive_count][archive_slot_count];

// Added to every byte of an entry when it is stored.
extern const uint8_t entry_scramble_constant;

void read_archive_index(int archive);
void load_picture(int archive, int key);
void load_entry_picture(int archive, int slot);
void load_system_pictures();
