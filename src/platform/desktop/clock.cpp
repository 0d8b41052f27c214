// The clock and the plain waits, on the backend's monotonic clock and its
// idle wait: shared by the desktop and the browser, whose loops give those.
#include <cstdint>

#include "platform/desktop/desktop.h"
#include "platform/platform.h"

uint32_t plat_time_ms() { return static_cast<uint32_t>(desktop_monotonic_ns() / 1000000u); }

void plat_sleep(uint32_t ms) {
  desktop_present();
  desktop_idle_until(desktop_monotonic_ns() + static_cast<uint64_t>(ms) * 1000000u);
}

void plat_wait_until(uint32_t target) {
  desktop_present();
  const uint64_t now_ms = desktop_monotonic_ns() / 1000000u;
  const uint32_t left = target - static_cast<uint32_t>(now_ms);
  if (left == 0 || left > 0x80000000u) return;
  // The moment the millisecond count reaches target.
  desktop_idle_until((now_ms + left) * 1000000u);
}
