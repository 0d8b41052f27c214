// Presenting one changed frame: the 800x600 picture copied into the
// window's pixels at 1:1, at --scale 2 (1600x1200) and scaled to a
// 1920x1080 full screen (1440x1080 between black bars, which stay as they
// are), beside a memcpy of one 1,920,000-byte frame (x_memcpy).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/common/picture_scale.h"
#include "platform/platform.h"
#include "timing.h"

namespace {

void present(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  std::vector<uint8_t> picture(pixel_bytes);
  fill_noise(picture.data(), picture.size());
  const size_t pitch = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> window(pitch * height);
  draw_picture_scaled(window.data(), pitch, width, height, picture.data(), true);
  uint8_t n = 0;
  const double ns = ns_per_iteration(state, [&] {
    ++n;
    picture[(n * 7919u) % pixel_bytes] = n;  // the frame changed
    draw_picture_scaled(window.data(), pitch, width, height, picture.data(), false);
  });
  state.counters["x_memcpy"] = ns / memcpy_ns();
  state.counters["ms"] = ns / 1e6;
}
BENCHMARK(present)->Args({800, 600})->Args({1600, 1200})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
