// The clock and the plain waits, on the backend's monotonic clock and its
// idle wait: shared by the desktop and the browser, whose loops give those.
#include <algorithm>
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

uint64_t desktop_idle_deadline(int timed, uint32_t deadline, uint64_t start_ns, uint64_t last_fetch_ns) {
  constexpr uint64_t ms = 1000000, controller_fetch_ns = 16 * ms;
  uint64_t until = UINT64_MAX;
  if (timed) {
    const uint64_t now_ms = start_ns / ms;
    const uint32_t left = deadline - static_cast<uint32_t>(now_ms);
    until = left <= 0x80000000u ? (now_ms + left) * ms : 0;
  }
  if (desktop_stick_held()) until = std::min<uint64_t>(until, start_ns + 16 * ms);
  if (desktop_controllers_open() > 0) until = std::min<uint64_t>(until, last_fetch_ns + controller_fetch_ns);
  return until;
}
