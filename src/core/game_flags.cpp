// The game flags.
#include "core/state.h"

int32_t game_flags[game_flag_count];
