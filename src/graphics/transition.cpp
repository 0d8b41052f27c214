// Transitions and effects.
#include "graphics/transition.h"

#include "script/script.h"
#include "shell/shell.h"

int transition_number;
int effect_delay_ms;

void transition_step() {}

void effect_wait(int ms) {
  const uint32_t start = clock_now();
  while (!clock_reached(start, ms)) plat_wait_until(start + static_cast<uint32_t>(ms));
}

void cmd_effect() {
  if (read_int_arg() <= 1) {
    read_int_arg();
    read_int_arg();
    read_int_arg();
  }
}
