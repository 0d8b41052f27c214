// Rollback's cost: the moment kept as a page begins to wait (the save text
// written and copied into the ring), over the pages of the demo game
// (build/demo) played headless once through with the first choice taken
// (timed as the game stands when it ends), and over a moment whose every field is
// at its longest; and the ring's memory, with the bytes a hundred of the
// demo's moments take in it. Times are also given as a share of a memcpy of
// one 1,920,000-byte frame measured in the same run (x_memcpy).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "core/state.h"
#include "engine_setup.h"
#include "persist/rollback_ring.h"
#include "persist/savefile.h"
#include "screens/screens.h"
#include "text/choice.h"
#include "text/message.h"
#include "timing.h"

namespace {

void click(int x, int y) { handle_mouse_message(msg_left_up, pack_position(x, y)); }

// The demo played once through from its start, pages turned, the first
// choice and the title's start button taken, the map's first place chosen,
// until the title comes back at its end: what each moment kept on the way
// takes.
struct DemoMoments {
  int kept = 0;
  size_t bytes = 0, longest = 0;
};

DemoMoments play_demo() {
  DemoMoments m;
  unsigned pages = pages_ended;
  int choices = 0;
  for (int tick = 0; tick < 20000000; ++tick) {
    plat_sleep(1);
    frame_tick();
    const bool moment = pages_ended != pages || (choice_waiting && !choices);
    pages = pages_ended;
    choices = choice_waiting;
    if (moment && rollback_depth() > 0) {
      const char* text;
      size_t length;
      unsigned position;
      rollback_snapshot(0, &text, &length, &position);
      ++m.kept;
      m.bytes += length;
      m.longest = std::max(m.longest, length);
    }
    if (message_waiting) click(400, 200);
    else if (choice_waiting) click(100, 470);
    else if (title_screen_open && m.kept > 0) break;
    else if (title_screen_open) click(90, 318);
    else if (map_select_open)
      click((hit_regions[0][0] + hit_regions[0][2]) / 2, (hit_regions[0][1] + hit_regions[0][3]) / 2);
  }
  return m;
}

void BM_RollbackSnapshotOfDemoPages(benchmark::State& state) {
  static const bool in_demo = chdir(DEMO_GAME_DIR) == 0;
  if (!in_demo) return state.SkipWithError("no demo game: build it first");
  set_up_engine();
  static const DemoMoments demo = play_demo();
  if (demo.kept < 2) return state.SkipWithError("the demo kept no moments");
  const double ns = ns_per_iteration(state, [] { take_rollback_snapshot(resume_page); });
  state.counters["us"] = ns / 1e3;
  state.counters["x_memcpy"] = ns / memcpy_ns();
  state.counters["moments"] = demo.kept;
  state.counters["mean_bytes"] = static_cast<double>(demo.bytes) / demo.kept;
  state.counters["longest_bytes"] = static_cast<double>(demo.longest);
  // A hundred moments of the demo's mean size, which the block holds.
  state.counters["hundred_kb"] = static_cast<double>(demo.bytes) / demo.kept * 100 / 1024;
  state.counters["ring_kb"] = static_cast<double>(rollback_memory_bytes()) / 1024;
}
BENCHMARK(BM_RollbackSnapshotOfDemoPages)->Unit(benchmark::kMicrosecond);

// Every flag ten digits and a sign, the page and the four choices full and
// all commas, which the writer escapes into two bytes each.
void BM_RollbackSnapshotLongest(benchmark::State& state) {
  set_up_engine();
  reset_engine_state();
  for (int i = 0; i < saved_flag_count; ++i) game_flags[i] = -2000000000 + i;
  std::memset(page_text, ',', sizeof page_text - 1);
  page_text[sizeof page_text - 1] = 0;
  for (char* choice : choice_texts) {
    std::memset(choice, ',', choice_text_size - 1);
    choice[choice_text_size - 1] = 0;
  }
  const double ns = ns_per_iteration(state, [] { take_rollback_snapshot(resume_choices); });
  const char* text;
  size_t length;
  unsigned position;
  rollback_snapshot(0, &text, &length, &position);
  state.counters["us"] = ns / 1e3;
  state.counters["x_memcpy"] = ns / memcpy_ns();
  state.counters["bytes"] = static_cast<double>(length);
  state.counters["moments"] = rollback_depth();
  reset_engine_state();
}
BENCHMARK(BM_RollbackSnapshotLongest)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
