// The system menu opened and closed over a waiting page of the demo game
// (build/demo), headless: its pictures decoded at every open (nothing kept)
// and copied from the pictures kept, beside a memcpy of one 1,920,000-byte
// frame (x_memcpy).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "engine_setup.h"
#include "graphics/archive.h"
#include "screens/screens.h"
#include "timing.h"

namespace {

void right_click() { handle_mouse_message(msg_right_up, pack_position(10, 10)); }

void BM_OpenAndCloseDemoMenu(benchmark::State& state) {
  static const bool in_demo = chdir(DEMO_GAME_DIR) == 0;
  if (!in_demo) return state.SkipWithError("no demo game: build it first");
  set_up_engine();
  kept_picture_budget = state.range(0) ? kept_picture_default_budget : 0;
  forget_kept_pictures(-1);
  play_until_page_waits();
  if (!message_waiting) return state.SkipWithError("the page did not wait");
  right_click();  // the first open, which decodes in both cases
  right_click();
  const double ns = ns_per_iteration(state, [] {
    right_click();
    right_click();
  });
  if (!message_waiting) return state.SkipWithError("the menu did not close");
  state.counters["x_memcpy"] = ns / memcpy_ns();
  state.counters["ms"] = ns / 1e6;
  state.counters["kept"] = static_cast<double>(kept_picture_count());
}
BENCHMARK(BM_OpenAndCloseDemoMenu)->ArgName("kept")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
