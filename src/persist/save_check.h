// The check of a slot file before it is offered or loaded: whether it holds
// a whole save, every field of its kind and the end mark after the last.
#pragma once

#include <cstddef>

// Whether a plain save text is a whole save: the time stamp (at most 12
// bytes), the waiting mode 1 or 2, twenty numbers, the script name (at most
// 49 bytes), a number, the page (at most 256 bytes), a number, four choices
// (at most 254 bytes each), a number and 201 flags, each ended by its ',',
// then "file_end" and nothing more. A number is an optional '-' and 1-10
// digits within 32 bits; texts count their bytes once unescaped.
bool save_text_whole(const char* text, size_t size);

enum SlotFile { slot_file_missing, slot_file_damaged, slot_file_whole };
// Reads the slot's file and tells which it is. For a whole save the bytes
// of its first field (the time stamp), cut to stamp_size - 1 and
// terminated, go to stamp when it is not null.
SlotFile check_slot_file(int slot, char* stamp, size_t stamp_size);
// The same for the save file of that name (the quick save's).
SlotFile check_save_file(const char* name, char* stamp, size_t stamp_size);
