// Transitions and effects.
#pragma once

#include <cstdint>

extern int transition_number;
extern int effect_delay_ms;

void transition_step();
void effect_wait(int ms);
void cmd_effect();
