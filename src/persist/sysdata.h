// The system-data file.
#pragma once

#include <cstdint>

#include "script/script.h"

// system_settings are entries 201-250 of game_flags.
constexpr int system_setting_count = 50;
inline int32_t* const system_settings = &game_flags[201];
inline int32_t& text_speed_choice = game_flags[201];
inline int32_t& effect_choice = game_flags[202];
inline int32_t& window_mode = game_flags[204];

// The file's plain text for 50 settings and a slot: 51 "%d," fields, each
// at most 12 characters, then a zero. Returns its length.
constexpr size_t system_data_text_size = 51 * 12 + 1;
size_t format_system_data(const int32_t settings[system_setting_count], int32_t slot, char text[system_data_text_size]);
// Reads the fields of a plain text into settings and then *slot, in order;
// those the text ends before keep their values. Returns how many it read.
int parse_system_data(const char* text, size_t size, int32_t settings[system_setting_count], int32_t* slot);

void sys_save();
void sys_load();
void apply_settings();
