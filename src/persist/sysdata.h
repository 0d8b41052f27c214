// The system-data file.
#pragma once

#include <cstdint>

#include "script/script.h"

// system_settings are entries 201-250 of game_flags.
inline int32_t* const system_settings = &game_flags[201];
inline int32_t& text_speed_choice = game_flags[201];
inline int32_t& effect_choice = game_flags[202];
inline int32_t& window_mode = game_flags[204];

void sys_save();
void sys_load();
void apply_settings();
