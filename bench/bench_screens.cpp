// The system menu, headless: opening and closing it over a waiting page, and
// one frame tick of it with the mouse still and with the lit button changing
// every tick, beside a memcpy of one 1,920,000-byte frame (x_memcpy).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "core/state.h"
#include "engine_setup.h"
#include "graphics/scene.h"
#include "graphics/surfaces.h"
#include "screens/screens.h"
#include "script/script.h"
#include "shell/shell.h"
#include "timing.h"

namespace {

// A page waiting over a noisy background, the menu closed.
void page_waits() {
  set_up_engine();
  fill_noise(background_buffer, pixel_bytes);
  play_until_page_waits();
}

void right_click() { handle_mouse_message(msg_right_up, pack_position(10, 10)); }

template <typename Body>
void per_iteration(benchmark::State& state, Body body) {
  state.counters["x_memcpy"] = ns_per_iteration(state, body) / memcpy_ns();
}

void BM_OpenAndCloseMenu(benchmark::State& state) {
  page_waits();
  if (!message_waiting) state.SkipWithError("the page did not wait");
  per_iteration(state, [] {
    right_click();
    right_click();
  });
  if (!message_waiting) state.SkipWithError("the menu did not close");
}
BENCHMARK(BM_OpenAndCloseMenu)->Unit(benchmark::kMicrosecond);

void BM_MenuTickMouseStill(benchmark::State& state) {
  page_waits();
  right_click();
  handle_mouse_message(msg_mouse_move, pack_position(600, 300));  // over a button
  frame_tick();
  per_iteration(state, frame_tick);
  if (menu_level != 1) state.SkipWithError("the menu is not open");
}
BENCHMARK(BM_MenuTickMouseStill);

void BM_MenuTickLitButtonChanging(benchmark::State& state) {
  page_waits();
  right_click();
  int b = 0;
  per_iteration(state, [&b] {
    b ^= 1;
    handle_mouse_message(msg_mouse_move, pack_position(600, b ? 160 : 207));
    frame_tick();
  });
  if (menu_level != 1) state.SkipWithError("the menu is not open");
}
BENCHMARK(BM_MenuTickLitButtonChanging)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
