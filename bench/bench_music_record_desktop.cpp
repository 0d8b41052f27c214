// A music piece of the demo's kind (16 s, 112 kbps mono, 44.1 kHz) on the
// desktop music stream: decoded whole into memory at its open, opened again
// from its kept recording, and decoded in the hook as it plays.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/desktop/music_stream.h"

namespace {

constexpr int rate = 44100;

const std::string& piece() {
  static const std::string file = [] {
    char folder[] = "/tmp/velmora-bench-XXXXXX";
    if (!mkdtemp(folder)) return std::string();
    const std::string mp3 = std::string(folder) + "/piece.mp3";
    const std::string make =
        "sox -q -n -r 44100 -c 1 -b 16 -t wav - synth 16 sine 440 vol 0.3 2>/dev/null | lame --quiet -b 112 - '" + mp3 +
        "'";
    return std::system(make.c_str()) == 0 ? mp3 : std::string();
  }();
  return file;
}

// The open and the whole decode on the recording's thread.
void record_at_open(benchmark::State& state) {
  if (piece().empty()) return state.SkipWithError("sox or lame failed");
  for (auto _ : state) {
    music_stream_start(rate, AUDIO_S16SYS, 2, nullptr);
    if (!music_stream_open(piece().c_str())) return state.SkipWithError("the piece does not open");
    while (music_stream_source() == MusicSource::recording) usleep(100);
    if (music_stream_source() != MusicSource::recorded) return state.SkipWithError("the piece was not recorded");
  }
  music_stream_close();
}

// Opening the piece again: the check that the file is the one recorded.
void open_kept(benchmark::State& state) {
  if (piece().empty()) return state.SkipWithError("sox or lame failed");
  music_stream_start(rate, AUDIO_S16SYS, 2, nullptr);
  music_stream_open(piece().c_str());
  while (music_stream_source() == MusicSource::recording) usleep(100);
  for (auto _ : state) {
    if (!music_stream_open(piece().c_str()) || music_stream_source() != MusicSource::kept)
      return state.SkipWithError("the recording was not kept");
  }
  music_stream_close();
}

// The whole piece decoded in the hook, a device period at a time.
void decode_in_hook(benchmark::State& state) {
  if (piece().empty()) return state.SkipWithError("sox or lame failed");
  const size_t budget = music_record_budget;
  music_record_budget = 0;
  static uint8_t period[2048 * 4];
  for (auto _ : state) {
    music_stream_start(rate, AUDIO_S16SYS, 2, nullptr);
    if (!music_stream_open(piece().c_str())) return state.SkipWithError("the piece does not open");
    music_stream_play();
    while (music_stream_playing()) music_stream_fill(nullptr, period, sizeof period);
  }
  music_stream_close();
  music_record_budget = budget;
}

}  // namespace

BENCHMARK(record_at_open)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(open_kept)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(decode_in_hook)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
