// The system-data file.
#pragma once

#include <cstdint>

#include "core/state.h"

// The most bytes of the file that are read.
constexpr size_t sys_read_limit = 65535;
// The file's plain text for 50 settings and a slot: 51 "%d," fields, each
// at most 12 characters, then a zero. Returns its length.
constexpr size_t system_data_text_size = 51 * 12 + 1;
size_t format_system_data(const int32_t settings[system_setting_count], int32_t slot, char text[system_data_text_size]);
// Reads the fields of a plain text into settings and then *slot, in order;
// those the text ends before keep their values. Returns how many it read.
int parse_system_data(const char* text, size_t size, int32_t settings[system_setting_count], int32_t* slot);

// Writes the settings and the newest save slot to the file.
void sys_save();
// The pages the player has read, from the player's folder for the game and
// back into it (sys_save writes them when there are new ones).
void load_read_pages();
void save_read_pages();
// Reads the file into the settings and the newest save slot; without a
// file the settings take their defaults.
void read_system_data();
// Puts the settings into effect: text speed, transitions, full screen.
void apply_settings();
