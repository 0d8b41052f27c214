// Picture archives.
#include "graphics/archive.h"

int32_t archive_keys[archive_count][archive_slot_count];
int32_t archive_offsets[archive_count][archive_slot_count];
int32_t archive_sizes[archive_count][archive_slot_count];


void read_archive_index(int) {}
void load_picture(int, int) {}
void load_entry_picture(int, int) {}
void load_system_pictures() {}
