// Timing shared by the benchmarks that report their cost as a multiple of a
// memcpy of one 1,920,000-byte frame measured in the same run (x_memcpy).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>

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
