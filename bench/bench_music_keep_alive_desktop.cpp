// One music keep-alive while a piece plays, on the desktop audio device
// (SDL2_mixer; SDL's dummy driver where there is no sound device).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/audio.h"
#include "platform/platform.h"

namespace {

bool start_piece() {
  char folder[] = "/tmp/velmora-bench-XXXXXX";
  if (!mkdtemp(folder) || chdir(folder) != 0) return false;
  // A minute of a quiet tone: the piece outlasts the measurement.
  if (std::system("sox -q -n -r 44100 -c 2 -b 16 -t wav - synth 60 sine 440 vol 0.1 2>/dev/null"
                  " | lame --quiet -b 128 - play.mp3") != 0)
    return false;
  std::snprintf(mci_open_command, sizeof mci_open_command, "open play.mp3 type mpegvideo alias mp3");
  char reply[256];
  return plat_media_command(mci_open_command, reply, sizeof reply, 0) == 0 &&
         plat_media_command("play mp3 notify", reply, sizeof reply, 0) == 0;
}

bool piece_playing() {
  char reply[256];
  plat_media_command("status mp3 mode", reply, sizeof reply, 0);
  return std::strcmp(reply, "playing") == 0;
}

void music_keep_alive_while_playing(benchmark::State& state) {
  static const bool started = start_piece();
  if (!started || !piece_playing()) {
    state.SkipWithError("no piece plays");
    return;
  }
  for (auto _ : state) music_keep_alive();
  if (!piece_playing()) state.SkipWithError("the piece stopped during the measurement");
}

}  // namespace

BENCHMARK(music_keep_alive_while_playing);
BENCHMARK_MAIN();
