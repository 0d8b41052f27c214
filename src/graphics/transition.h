// Transitions and effects.
#pragma once

#include <cstdint>

#include "language/language.h"

extern int transition_number;
extern int effect_delay_ms;

// The system's pseudo-random generator: values 0-32,767, never seeded, so
// the sequence is the same in every run.
extern uint32_t random_state;
int random_value();

// The sway path of effects 3 and 5.
constexpr int sway_points = 13;
extern const int sway_x[sway_points];
extern const int sway_y[sway_points];

// The transition number, the effect pace and the generator as start-up
// leaves them.
void reset_transition_state();
void transition_step();
// The shared last step of every transition: the scene on the screen, the
// script running.
void transition_ending();
void effect_wait(int ms);
void cmd_effect(const Args& args);

// Called at the start of every effect_wait with its length (for tools and
// tests; null by default).
extern void (*effect_wait_observer)(int ms);
