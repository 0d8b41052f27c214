// Text costs, headless: one frame tick while a page waits and while four
// choices wait, a whole 254-byte page at speed 99, and one glyph drawn from
// the cache against one rendered for the first time.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "core/state.h"
#include "engine_setup.h"
#include "graphics/scene.h"
#include "graphics/surfaces.h"
#include "platform/common/encoding.h"
#include "platform/headless/headless.h"
#include "script/script.h"
#include "shell/shell.h"
#include "text/choice.h"
#include "text/message.h"

namespace {

std::string cp932_of(const std::string& utf8) {
  std::string out;
  size_t bad = 0;
  utf8_to_cp932(utf8, &out, &bad);
  return out;
}

void load_script_text(const std::string& cp932) {
  reset_text_settings();
  std::memcpy(script_buffer, cp932.data(), cp932.size());
  script_buffer[cp932.size()] = 0;
  script_cursor = 0;
  switch_mode(mode_script_running);
  skip_mode = 0;
  clear_hit_regions();
}

void run_until_set(const int* flag) {
  for (int i = 0; i < 100000 && !*flag; ++i) {
    plat_sleep(1);
    frame_tick();
  }
}

void BM_TickWhilePageWaits(benchmark::State& state) {
  set_up_engine();
  scene_state.message_frame_shown = 1;
  load_script_text(cp932_of("「今日はいい天気ですね。どこかへ出かけましょうか」#A\r\n"));
  run_until_set(&message_waiting);
  mouse_x = 760;
  mouse_y = 500;  // over a button
  for (auto _ : state) {
    plat_sleep(1);
    frame_tick();
  }
  if (!message_waiting) state.SkipWithError("the page did not wait");
}
BENCHMARK(BM_TickWhilePageWaits);

// Four choices of 11-16 full-width characters waiting over the frame.
void start_four_choices() {
  set_up_engine();
  scene_state.message_frame_shown = 1;
  load_script_text(
      cp932_of("{#SELECT 4\r\n駅前の喫茶店で待ち合わせる\r\n図書館へ本を返しに行く\r\n"
               "今日はまっすぐ家に帰ることにする\r\nもう一度あの人に電話をかけてみる\r\n/\r\n/\r\n/\r\n/\r\n}"));
  run_until_set(&choice_waiting);
}

void BM_TickWhileFourChoicesWait(benchmark::State& state) {
  start_four_choices();
  mouse_x = 100;
  mouse_y = 500;  // over the second choice
  for (auto _ : state) {
    plat_sleep(1);
    frame_tick();
  }
  if (!choice_waiting) state.SkipWithError("the choices did not wait");
}
BENCHMARK(BM_TickWhileFourChoicesWait);

// The worst case: the mouse moves to another choice every frame, so every
// frame redraws all four rows.
void BM_TickWhileTheHoverMoves(benchmark::State& state) {
  start_four_choices();
  mouse_x = 100;
  int row = 0;
  for (auto _ : state) {
    mouse_y = 470 + 35 * (row++ % 4);
    plat_sleep(1);
    frame_tick();
  }
  if (!choice_waiting) state.SkipWithError("the choices did not wait");
}
BENCHMARK(BM_TickWhileTheHoverMoves);

void BM_WholePageAtSpeed99(benchmark::State& state) {
  set_up_engine();
  std::string page;
  const std::string line = cp932_of("吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。");
  while (page.size() + line.size() <= 250) page += line + "$R";
  while (page.size() < 254) page += cp932_of("。");
  page.resize(254);
  const std::string script = page + "#A";
  for (auto _ : state) {
    load_script_text(script);
    text_speed = 99;
    interpreter_step();  // the hand-off
    reveal_tick();       // the whole page
  }
  if (text_printing) state.SkipWithError("the page did not end");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 254);
}
BENCHMARK(BM_WholePageAtSpeed99);

// A cached glyph drawn for real: the colour alternates, so every draw
// changes the pixels.
void BM_CachedGlyph(benchmark::State& state) {
  set_up_engine();
  const std::string glyph = cp932_of("漢");
  uint8_t red = 0;
  for (auto _ : state) {
    red ^= 0xFF;
    plat_draw_text(screen_surface, glyph.data(), 2, 100, 100, 28, 580, red, 255, 255);
  }
}
BENCHMARK(BM_CachedGlyph);

// Every iteration draws a level-1 kanji not drawn before at its height.
void BM_FirstDrawOfAGlyph(benchmark::State& state) {
  set_up_engine();
  std::vector<std::string> kanji;
  for (int lead = 0x89; lead <= 0x97; ++lead)
    for (int trail = 0x40; trail <= 0xFC; ++trail)
      if (trail != 0x7F) kanji.push_back(std::string{static_cast<char>(lead), static_cast<char>(trail)});
  // A cell height of its own for every run, so that repetitions start cold.
  static int height = 29;
  ++height;
  size_t next = 0;
  for (auto _ : state) {
    const std::string& k = kanji[next++ % kanji.size()];
    plat_draw_text(screen_surface, k.data(), 2, 100, 100, height, 580, 255, 255, 255);
  }
}
BENCHMARK(BM_FirstDrawOfAGlyph)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
