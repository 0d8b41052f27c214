// Timing shared by the benchmarks that report their cost as a multiple of a
// memcpy of one 1,920,000-byte frame measured in the same run (x_memcpy).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/platform.h"

// Nanoseconds a memcpy of one frame from `from` to `to` takes, over 500 copies.
inline double frame_memcpy_ns(uint8_t* to, const uint8_t* from) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int round = 0; round < 500; ++round) {
    std::memcpy(to, from, pixel_bytes);
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / 500;
}

// Runs body for every iteration of the benchmark and returns its time per
// iteration in nanoseconds.
template <typename Body>
double ns_per_iteration(benchmark::State& state, Body body) {
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    body();
    benchmark::ClobberMemory();
  }
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
  return ns / static_cast<double>(state.iterations());
}

// frame_memcpy_ns between two buffers of its own, warmed up, measured once a
// run.
inline double memcpy_ns() {
  static double ns = 0;
  if (ns > 0) return ns;
  std::vector<uint8_t> from(pixel_bytes, 7), to(pixel_bytes);
  for (int i = 0; i < 50; ++i) std::memcpy(to.data(), from.data(), pixel_bytes);
  ns = frame_memcpy_ns(to.data(), from.data());
  return ns;
}

// Fills size bytes with the same noise in every run.
inline void fill_noise(uint8_t* bytes, size_t size) {
  uint32_t seed = 1;
  for (size_t i = 0; i < size; ++i) {
    seed = seed * 1664525u + 1013904223u;
    bytes[i] = static_cast<uint8_t>(seed >> 24);
  }
}
