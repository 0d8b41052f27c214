// Composition, cross-fade frames and the constant-alpha blend, each beside a
// memcpy of one 1,920,000-byte frame measured in the same run (x_memcpy),
// and the plain double-precision loops they replace; start-up reading the
// indices of 100 archives.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/state.h"
#include "graphics/archive.h"
#include "graphics/blend.h"
#include "graphics/scene.h"
#include "graphics/surfaces.h"
#include "platform/headless/headless.h"
#include "shell/shell.h"
#include "timing.h"

namespace {

void noise(uint8_t* b, uint32_t seed) {
  for (size_t i = 0; i < pixel_bytes; ++i) {
    seed = seed * 1664525u + 1013904223u;
    b[i] = static_cast<uint8_t>(seed >> 24);
  }
}

// A character mask: an upright ellipse, opaque inside, transparent outside,
// with a soft edge four pixels wide.
void character_mask(uint8_t* m, int centre_x) {
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      const double dx = (x - centre_x) / 150.0, dy = (y - 330) / 270.0;
      const double inside = (1.0 - std::sqrt(dx * dx + dy * dy)) * 150.0 / 4.0;  // about 1 per 4 pixels
      const int v = inside <= 0 ? 0 : inside >= 1 ? 255 : static_cast<int>(inside * 255);
      std::memset(m + pixel_offset(x, y), v, 3);
    }
}

// A message frame: opaque border, half-transparent inside.
void frame_mask(uint8_t* m) {
  for (size_t i = 0; i < pixel_bytes; ++i) {
    const int x = static_cast<int>(i / 4 % 800), line = static_cast<int>(i / 3200);
    m[i] = x < 8 || x >= 792 || line < 8 || (line >= 162 && line < 170) ? 255 : 160;
  }
}

double memcpy_ns = 0;

void set_up() {
  static bool ready = false;
  if (ready) return;
  headless_configure(headless_default_config());
  start_up();
  noise(background_buffer, 1);
  noise(char1_picture, 2);
  character_mask(char1_mask, 250);
  measure_mask(char1_mask, char1_mask_columns);
  noise(char2_picture, 4);
  character_mask(char2_mask, 550);
  measure_mask(char2_mask, char2_mask_columns);
  noise(message_frame_picture, 6);
  frame_mask(message_frame_mask);
  noise(previous_scene, 7);
  // Every buffer the figures touch holds data: a buffer never written is
  // all one shared zero page, and a copy from it runs from the first-level
  // cache.
  noise(scene_pixels, 8);
  noise(blend_pixels, 9);
  scene_state = {1, 20, 1, -20, 0, 21, 1, 30, 10, 0, 0, 0, 0, 1, 0, 0, 1, 40, 10, 200, 96};
  // The memcpy of one frame is the yardstick of every figure; BM_MemcpyFrame
  // measures it again first, this is for runs that filter it out.
  memcpy_ns = frame_memcpy_ns(blend_pixels, scene_pixels);
  ready = true;
}

// Runs body for every iteration and reports its time per iteration over the
// memcpy of one frame.
template <typename Body>
double measured(benchmark::State& state, Body body) {
  set_up();
  return ns_per_iteration(state, body);
}

template <typename Body>
void figure(benchmark::State& state, Body body) {
  state.counters["x_memcpy"] = measured(state, body) / memcpy_ns;
}

// ------------------------------------------------------ plain double loops

void reference_layer(const uint8_t* picture, const uint8_t* mask, int x, int y) {
  for (int sy = 0; sy < 600; ++sy)
    for (int sx = 0; sx < 800; ++sx) {
      const int tx = sx + x, ty = sy + y;
      if (tx < 0 || tx > 799 || ty < 0 || ty > 599) continue;
      uint8_t* t = scene_pixels + pixel_offset(tx, ty);
      const int from = pixel_offset(sx, sy);
      for (int c = 0; c < 3; ++c) {
        const int m = mask[from + c];
        if (m == 255) t[c] = picture[from + c];
        else if (m != 0) t[c] = blend_reference(m, picture[from + c], t[c]);
      }
    }
}

void reference_compose() {
  copy_pixel_buffer(scene_pixels, background_buffer);
  reference_layer(char1_picture, char1_mask, scene_state.char1_x, scene_state.char1_y);
  reference_layer(char2_picture, char2_mask, scene_state.char2_x, scene_state.char2_y);
  const int colour[3] = {scene_state.filter_blue, scene_state.filter_green, scene_state.filter_red};
  for (size_t i = 0; i < pixel_bytes; i += 4)
    for (int c = 0; c < 3; ++c)
      scene_pixels[i + c] = blend_reference(scene_state.filter_strength, colour[c], scene_pixels[i + c]);
  for (size_t i = 0; i < 800 * 170 * 4; i += 4)
    for (size_t c = i; c < i + 3; ++c) {
      const int m = message_frame_mask[c];
      if (m >= 252) scene_pixels[c] = message_frame_picture[c];
      else if (m > 3) scene_pixels[c] = blend_reference(m, message_frame_picture[c], scene_pixels[c]);
    }
}

// ---------------------------------------------------------------- figures

void BM_MemcpyFrame(benchmark::State& state) {
  memcpy_ns = measured(state, [] { std::memcpy(blend_pixels, scene_pixels, pixel_bytes); });
  state.counters["x_memcpy"] = 1.0;
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

void BM_ComposeScene(benchmark::State& state) {
  figure(state, compose_scene);
  state.SetLabel(blend_kernel().name);
}
BENCHMARK(BM_ComposeScene)->Unit(benchmark::kMicrosecond);

void BM_ComposeSceneDoubleLoop(benchmark::State& state) { figure(state, reference_compose); }
BENCHMARK(BM_ComposeSceneDoubleLoop)->Unit(benchmark::kMicrosecond);

// One character layer with each kernel this processor runs.
void BM_CharacterLayer(benchmark::State& state) {
  const BlendKernel& kernel = blend_kernels[state.range(0)];
  if (!kernel.supported()) {
    state.SkipWithError("not supported here");
    return;
  }
  figure(state, [&] {
    for (int y = 0; y < 600; ++y)
      kernel.masked(scene_pixels + y * 3200, char1_picture + y * 3200, char1_mask + y * 3200, 800, 0, 255);
  });
  state.SetLabel(kernel.name);
}
BENCHMARK(BM_CharacterLayer)->DenseRange(0, blend_kernel_count - 1)->Unit(benchmark::kMicrosecond);

void BM_CharacterLayerDoubleLoop(benchmark::State& state) {
  figure(state, [] { reference_layer(char1_picture, char1_mask, 0, 0); });
}
BENCHMARK(BM_CharacterLayerDoubleLoop)->Unit(benchmark::kMicrosecond);

// The software cross-fade's sixteen frames (weights 60, 72, ..., 240; the
// cost of the exact formula differs from weight to weight), timed per frame.
template <typename Frame>
void fade_frames(Frame frame) {
  for (int t = 60; t <= 240; t += 12) frame(t);
}

void BM_SoftwareFadeFrame(benchmark::State& state) {
  const BlendKernel& kernel = blend_kernels[state.range(0)];
  if (!kernel.supported()) {
    state.SkipWithError("not supported here");
    return;
  }
  state.counters["x_memcpy"] =
      measured(state,
               [&] {
                 fade_frames(
                     [&](int t) { kernel.constant(blend_pixels, scene_pixels, previous_scene, t, pixel_bytes / 4); });
               }) /
      16 / memcpy_ns;
  state.SetLabel(kernel.name);
}
BENCHMARK(BM_SoftwareFadeFrame)->DenseRange(0, blend_kernel_count - 1)->Unit(benchmark::kMillisecond);

void BM_SoftwareFadeFrameDoubleLoop(benchmark::State& state) {
  state.counters["x_memcpy"] = measured(state,
                                        [] {
                                          fade_frames([](int t) {
                                            for (size_t i = 0; i < pixel_bytes; i += 4)
                                              for (size_t c = i; c < i + 3; ++c)
                                                blend_pixels[c] =
                                                    blend_reference(t, scene_pixels[c], previous_scene[c]);
                                          });
                                        }) /
                               16 / memcpy_ns;
}
BENCHMARK(BM_SoftwareFadeFrameDoubleLoop)->Unit(benchmark::kMillisecond);

void BM_ConstantAlphaFrame(benchmark::State& state) {
  figure(state, [] { surface_alpha_blend(screen_surface, scene_surface, 127); });
}
BENCHMARK(BM_ConstantAlphaFrame)->Unit(benchmark::kMicrosecond);

// Start-up's index pass over 100 archives of 200 records each.
void BM_ReadHundredArchiveIndices(benchmark::State& state) {
  set_up();
  char folder[] = "/tmp/velmora-bench-XXXXXX";
  if (!::mkdtemp(folder)) std::abort();
  char previous[4096];
  if (!::getcwd(previous, sizeof previous) || ::chdir(folder) != 0) std::abort();
  for (int a = 0; a < 100; ++a) {
    std::string area;
    for (int i = 0; i < 200; ++i) {
      char record[64];
      std::snprintf(record, sizeof record, "file%04d,%d,%d,%d,", i, i, i * 5000, 5000);
      std::string r = record;
      r.resize(index_record_bytes, ' ');
      area += r;
    }
    area.resize(index_area_bytes, ' ');
    char name[8];
    archive_file_name(a, name);
    FILE* f = std::fopen(name, "wb");
    const std::string data(1000000, 'x');
    std::fwrite(data.data(), 1, data.size(), f);
    std::fwrite(area.data(), 1, area.size(), f);
    std::fclose(f);
  }
  for (auto _ : state)
    for (int a = 0; a < 100; ++a) read_archive_index(a);
  for (int a = 0; a < 100; ++a) {
    char name[8];
    archive_file_name(a, name);
    std::remove(name);
  }
  if (::chdir(previous) != 0 || ::rmdir(folder) != 0) std::abort();
}
BENCHMARK(BM_ReadHundredArchiveIndices)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
