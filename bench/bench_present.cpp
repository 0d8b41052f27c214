// Presenting one changed frame: the 800x600 picture copied into the
// window's pixels at 1:1, at --scale 2 (1600x1200) and scaled to a
// 1920x1080 full screen (1440x1080 between black bars, which stay as they
// are), beside a memcpy of one 1,920,000-byte frame (x_memcpy); then what
// presenting one revealed glyph costs: the window's copy of the screen,
// which finds the rows and columns that changed, and the drawing of the
// glyph's 28x28 rectangle alone at the same three sizes. The third
// argument draws the scaled sizes smooth (linear filtering) instead of as
// whole pixels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/common/picture_scale.h"
#include "platform/platform.h"
#include "timing.h"

namespace {

// Byte offset of pixel (x, y) in a bottom-up frame.
constexpr size_t at(int x, int y) { return (static_cast<size_t>(599 - y) * 800 + x) * 4; }

// A noisy picture and a window of the benchmark's size showing it.
struct Window {
  int width, height;
  size_t pitch;
  std::vector<uint8_t> picture, window;
  explicit Window(const benchmark::State& state)
      : width(static_cast<int>(state.range(0))),
        height(static_cast<int>(state.range(1))),
        pitch(static_cast<size_t>(width) * 4),
        picture(pixel_bytes),
        window(pitch * height) {
    picture_smooth = state.range(2) != 0;
    fill_noise(picture.data(), picture.size());
    draw_picture_scaled(window.data(), pitch, width, height, picture.data(), true);
  }
};

void present(benchmark::State& state) {
  Window w(state);
  uint8_t n = 0;
  const double ns = ns_per_iteration(state, [&] {
    ++n;
    w.picture[(n * 7919u) % pixel_bytes] = n;  // the frame changed
    draw_picture_scaled(w.window.data(), w.pitch, w.width, w.height, w.picture.data(), false);
  });
  state.counters["x_memcpy"] = ns / memcpy_ns();
  state.counters["ms"] = ns / 1e6;
}
BENCHMARK(present)
    ->Args({800, 600, 0})
    ->Args({1600, 1200, 0})
    ->Args({1920, 1080, 0})
    ->Args({1600, 1200, 1})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMicrosecond);

// The screen with one more glyph each time, copied whole onto the window's
// surface: as a direct write (surface_touch: every row is compared, and all
// but the glyph's compare equal) and as glyph drawing notes it (its
// rectangle alone is compared and copied).
void glyph_copy(benchmark::State& state) {
  const bool noted = state.range(0) != 0;
  static Surface* const screen = surface_create();
  static Surface* const window = surface_create();
  fill_noise(screen->pixels, pixel_bytes);
  surface_touch(screen);
  surface_blit(window, 0, 0, screen_width, screen_height, screen, 0, 0);
  uint8_t n = 0;
  const double ns = ns_per_iteration(state, [&] {
    ++n;
    const int x = 32 + n % 28;
    for (int y = 460; y < 488; ++y) screen->pixels[at(x, y)] = n;
    if (noted) {
      ++screen->generation;
      surface_note_change(screen, x, 460, x + 1, 488);
    } else {
      surface_touch(screen);
    }
    window->changed_left = window->changed_top = window->changed_right = window->changed_bottom = 0;  // presented
    surface_blit(window, 0, 0, screen_width, screen_height, screen, 0, 0);
  });
  state.counters["x_memcpy"] = ns / memcpy_ns();
  state.counters["changed_pixels"] = static_cast<double>(window->changed_right - window->changed_left) *
                                     (window->changed_bottom - window->changed_top);
}
BENCHMARK(glyph_copy)->ArgName("noted")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void glyph_present(benchmark::State& state) {
  Window w(state);
  const Rect glyph = {32, 460, 60, 488};
  uint8_t n = 0;
  const double ns = ns_per_iteration(state, [&] {
    ++n;
    w.picture[at(40, 470)] = n;
    draw_picture_part_scaled(w.window.data(), w.pitch, w.width, w.height, w.picture.data(), glyph);
  });
  state.counters["x_memcpy"] = ns / memcpy_ns();
}
BENCHMARK(glyph_present)
    ->Args({800, 600, 0})
    ->Args({1600, 1200, 0})
    ->Args({1920, 1080, 0})
    ->Args({1600, 1200, 1})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
