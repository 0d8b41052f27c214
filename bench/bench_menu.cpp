// The system menu's blends: the seven pictures the menu blends over the
// scene when it opens, in one pass and one after the other, and one picture
// with each kernel, each beside a memcpy of one 1,920,000-byte frame
// measured in the same run (x_memcpy); the plain double-precision loop for
// one picture.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "graphics/blend.h"
#include "graphics/surfaces.h"
#include "timing.h"

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int picture_count = 7;
constexpr size_t frame_pixels = pixel_bytes / 4;

void noise(uint8_t* b, uint32_t seed) {
  for (size_t i = 0; i < pixel_bytes; ++i) {
    seed = seed * 1664525u + 1013904223u;
    b[i] = static_cast<uint8_t>(seed >> 24);
  }
}

void fill_rect(uint8_t* m, int x0, int y0, int width, int height, uint8_t v) {
  for (int y = y0; y < y0 + height; ++y)
    for (int x = x0; x < x0 + width; ++x) std::memset(m + pixel_offset(x, y), v, 3);
}

// The menu's mask: the scene darkened everywhere but a panel of 340 x 340
// pixels, half-transparent (225) inside a frame four pixels wide, with six
// opaque buttons in it.
void menu_mask(uint8_t* m) {
  std::memset(m, 0, pixel_bytes);
  fill_rect(m, 230, 130, 340, 340, 255);
  fill_rect(m, 234, 134, 332, 332, 225);
  for (int k = 0; k < 6; ++k) fill_rect(m, 260, 160 + 50 * k, 280, 36, 255);
}

struct Buffers {
  PixelBuffer mask, scene, copy;
  PixelBuffer pictures[picture_count];
  PixelBuffer loaded;  // what the pictures hold before they are blended
};

double memcpy_ns = 0;

const Buffers& buffers() {
  static const Buffers b = [] {
    Buffers n{};
    n.mask = alloc_pixel_buffer();
    n.scene = alloc_pixel_buffer();
    n.copy = alloc_pixel_buffer();
    menu_mask(n.mask);
    noise(n.scene, 1);
    // Every buffer holds data: a buffer never written is all one shared
    // zero page, and a copy from it runs from the first-level cache.
    noise(n.copy, 2);
    n.loaded = alloc_pixel_buffer();
    noise(n.loaded, 3);
    for (PixelBuffer& picture : n.pictures) picture = alloc_pixel_buffer();
    // The yardstick for runs that filter BM_MemcpyFrame out.
    memcpy_ns = frame_memcpy_ns(n.copy, n.scene);
    return n;
  }();
  return b;
}

// Runs body for every iteration and returns its time per iteration.
template <typename Body>
double measured(benchmark::State& state, Body body) {
  buffers();
  return ns_per_iteration(state, body);
}

// Picture k as loaded: the loaded noise turned by k lines and k pixels,
// so that no two pictures are alike.
void load_picture(const Buffers& b, int k) {
  const size_t turn = static_cast<size_t>(k) * 3204;
  std::memcpy(b.pictures[k], b.loaded + turn, pixel_bytes - turn);
  std::memcpy(b.pictures[k] + pixel_bytes - turn, b.loaded, turn);
}

// The blends work in place. Blended again and again, a picture would come
// to equal the scene where the mask blends, the one case where the exact
// formula needs a look in its tables at nearly every byte; so every
// iteration blends the first `pictures` pictures as loaded, copied untimed
// from one buffer as opening the menu copies them from its staging buffer.
template <typename Body>
void blend_figure(benchmark::State& state, int pictures, Body body) {
  const Buffers& b = buffers();
  double ns = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int k = 0; k < pictures; ++k) load_picture(b, k);
    const auto t0 = clock_type::now();
    state.ResumeTiming();
    body();
    benchmark::ClobberMemory();
    ns += std::chrono::duration<double, std::nano>(clock_type::now() - t0).count();
  }
  state.counters["x_memcpy"] = ns / static_cast<double>(state.iterations()) / memcpy_ns;
}

void BM_MemcpyFrame(benchmark::State& state) {
  memcpy_ns = measured(state, [] { std::memcpy(buffers().copy, buffers().scene, pixel_bytes); });
  state.counters["x_memcpy"] = 1.0;
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

// Opening the menu: its seven pictures over one scene through one mask.
void BM_MenuSevenPictures(benchmark::State& state) {
  const Buffers& b = buffers();
  blend_figure(state, picture_count,
               [&] { blend_menu_pictures(b.pictures, picture_count, b.mask, b.scene, frame_pixels); });
  state.SetLabel(blend_kernel().name);
}
BENCHMARK(BM_MenuSevenPictures)->Unit(benchmark::kMicrosecond);

// The same, a whole picture at a time.
void BM_MenuSevenPicturesInTurn(benchmark::State& state) {
  const Buffers& b = buffers();
  const BlendKernel& kernel = blend_kernel();
  blend_figure(state, picture_count, [&] {
    for (PixelBuffer picture : b.pictures) kernel.menu(picture, b.mask, b.scene, frame_pixels);
  });
  state.SetLabel(kernel.name);
}
BENCHMARK(BM_MenuSevenPicturesInTurn)->Unit(benchmark::kMicrosecond);

// One picture with each kernel this processor runs.
void BM_MenuOnePicture(benchmark::State& state) {
  const BlendKernel& kernel = blend_kernels[state.range(0)];
  if (!kernel.supported()) {
    state.SkipWithError("not supported here");
    return;
  }
  const Buffers& b = buffers();
  blend_figure(state, 1, [&] { kernel.menu(b.pictures[0], b.mask, b.scene, frame_pixels); });
  state.SetLabel(kernel.name);
}
BENCHMARK(BM_MenuOnePicture)->DenseRange(0, blend_kernel_count - 1)->Unit(benchmark::kMicrosecond);

void BM_MenuOnePictureDoubleLoop(benchmark::State& state) {
  const Buffers& b = buffers();
  blend_figure(state, 1, [&] {
    for (size_t i = 0; i < pixel_bytes; i += 4)
      for (size_t c = i; c < i + 3; ++c)
        b.pictures[0][c] = menu_blend_reference(b.mask[c], b.pictures[0][c], b.scene[c]);
  });
}
BENCHMARK(BM_MenuOnePictureDoubleLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
