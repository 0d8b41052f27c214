// Interpreter steps per second over a 200 KB script of layout, comments and
// commands, and the cost of one headless frame tick and loop turn when
// nothing happens.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "commands/commands.h"
#include "core/state.h"
#include "engine_setup.h"
#include "graphics/scene.h"
#include "graphics/surfaces.h"
#include "graphics/transition.h"
#include "platform/headless/headless.h"
#include "script/script.h"
#include "shell/shell.h"
#include "text/message.h"

namespace {

std::string two_hundred_kilobytes_of_script() {
  const std::string block =
      "## a comment line that the interpreter skips in one step\r\n"
      "#FLAG_COPY 10 3\r\n"
      "\t#FLAG_COUNT 10 -1\r\n"
      "{\r\n#FLAG_CHECK_EVEN 10 2\r\n#FLAG_COPY 11 1\r\n/\r\n#FLAG_COPY 11 2\r\n}\r\n"
      "*LABEL:\r\n"
      "#FLAG_CHECK_BIG 11 0\r\n\r\n";
  std::string script;
  while (script.size() + block.size() < 200 * 1024) script += block;
  return script;
}

void BM_InterpreterSteps(benchmark::State& state) {
  set_up_engine();
  const std::string script = two_hundred_kilobytes_of_script();
  int64_t steps = 0;
  for (auto _ : state) {
    std::memcpy(script_buffer, script.data(), script.size());
    script_buffer[script.size()] = 0;
    script_cursor = 0;
    switch_mode(mode_script_running);
    while (script_buffer[script_cursor] != 0) {
      interpreter_step();
      ++steps;
    }
  }
  state.SetItemsProcessed(steps);
  state.counters["steps_per_pass"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_InterpreterSteps)->Unit(benchmark::kMillisecond);

// The script stands at its terminating zero: nothing happens in the tick.
void BM_IdleFrameTick(benchmark::State& state) {
  set_up_engine();
  script_buffer[0] = 0;
  script_cursor = 0;
  switch_mode(mode_script_running);
  for (auto _ : state) frame_tick();
}
BENCHMARK(BM_IdleFrameTick);

// One whole turn of the message loop on the headless backend: the 1 ms
// sleep (virtual), the peek and the tick.
void BM_IdleLoopTurn(benchmark::State& state) {
  set_up_engine();
  script_buffer[0] = 0;
  script_cursor = 0;
  switch_mode(mode_script_running);
  for (auto _ : state) {
    plat_sleep(1);
    if (!plat_peek_message()) frame_tick();
  }
}
BENCHMARK(BM_IdleLoopTurn);

}  // namespace

BENCHMARK_MAIN();
