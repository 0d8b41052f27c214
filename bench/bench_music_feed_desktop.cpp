// A music piece of the demo's kind (16 s, 112 kbps mono, 44.1 kHz) on the
// desktop music stream: opened (read, and its first samples decoded, with
// the feed's thread started), opened again from its kept feed, played
// through the feed a device period at a time, and decoded in the hook.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/desktop/music_stream.h"

namespace {

constexpr int rate = 44100;
uint8_t period[2048 * 4];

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

// The first open: the file read and the first fifth of a second decoded.
void open_fresh(benchmark::State& state) {
  if (piece().empty()) return state.SkipWithError("sox or lame failed");
  for (auto _ : state) {
    music_stream_start(rate, AUDIO_S16SYS, 2, nullptr);
    if (!music_stream_open(piece().c_str()) || music_stream_source() != MusicSource::fed)
      return state.SkipWithError("the piece is not fed");
  }
  music_stream_close();
}

// Opening the piece again: the check that the file is the one read.
void open_kept(benchmark::State& state) {
  if (piece().empty()) return state.SkipWithError("sox or lame failed");
  music_stream_start(rate, AUDIO_S16SYS, 2, nullptr);
  music_stream_open(piece().c_str());
  for (auto _ : state) {
    if (!music_stream_open(piece().c_str()) || music_stream_source() != MusicSource::kept)
      return state.SkipWithError("the feed was not kept");
  }
  music_stream_close();
}

// The whole piece through the feed (all threads' CPU), waiting for the
// feed's thread where the hook would have caught up with it.
void play_fed(benchmark::State& state) {
  if (piece().empty()) return state.SkipWithError("sox or lame failed");
  for (auto _ : state) {
    music_stream_start(rate, AUDIO_S16SYS, 2, nullptr);
    if (!music_stream_open(piece().c_str())) return state.SkipWithError("the piece does not open");
    music_stream_play();
    while (music_stream_playing()) {
      while (music_stream_ready() < sizeof period + rate / 5 * 4) usleep(50);
      music_stream_fill(nullptr, period, sizeof period);
    }
  }
  music_stream_close();
}

// The whole piece decoded in the hook, a device period at a time.
void decode_in_hook(benchmark::State& state) {
  if (piece().empty()) return state.SkipWithError("sox or lame failed");
  music_decode_in_hook = true;
  for (auto _ : state) {
    music_stream_start(rate, AUDIO_S16SYS, 2, nullptr);
    if (!music_stream_open(piece().c_str())) return state.SkipWithError("the piece does not open");
    music_stream_play();
    while (music_stream_playing()) music_stream_fill(nullptr, period, sizeof period);
  }
  music_stream_close();
  music_decode_in_hook = false;
}

}  // namespace

BENCHMARK(open_fresh)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(open_kept)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(play_fed)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(decode_in_hook)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
