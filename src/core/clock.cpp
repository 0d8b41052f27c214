// The millisecond clock and the timer of WAIT.
#include "core/state.h"

// Times WAIT by polling: start_wait notes the start and sets timer_waiting, which wait_step clears
// once the duration has passed.
uint32_t wait_start;
int wait_duration;

uint32_t clock_now() { return plat_time_ms(); }

int clock_reached(uint32_t start, int duration) {
  // Start 1000 with duration 500 is reached at 1500 exactly.
  return clock_now() >= start + static_cast<uint32_t>(duration) ? 1 : 0;
}

void start_wait(int ms) {
  timer_waiting = 1;
  wait_duration = ms;
  wait_start = clock_now();
}

void wait_step() {
  if (clock_reached(wait_start, wait_duration)) timer_waiting = 0;
}
