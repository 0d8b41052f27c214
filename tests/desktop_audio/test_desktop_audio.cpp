// The desktop music device and sound player on SDL2_mixer, with SDL's disk
// audio driver: what the mixer plays lands in a raw file that sox measures.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "commands/commands.h"
#include "graphics/archive.h"
#include "platform/platform.h"
#include "support/audio_fixture.h"
#include "support/fixture.h"

namespace {

struct Measure {
  double rms;
  double hz;
};

// sox's statistics of a stretch of the captured output (44100 Hz, 16-bit,
// stereo, as the device opens it).
Measure measure(const std::string& raw, double from, double seconds) {
  const std::string command = "sox -t raw -r 44100 -e signed -b 16 -c 2 '" + raw + "' -n trim " + std::to_string(from) +
                              " " + std::to_string(seconds) + " remix 1 stat 2>&1";
  FILE* p = popen(command.c_str(), "r");
  Measure m{-1, -1};
  if (!p) return m;
  char line[256];
  while (std::fgets(line, sizeof line, p)) {
    std::sscanf(line, "RMS     amplitude: %lf", &m.rms);
    std::sscanf(line, "Rough   frequency: %lf", &m.hz);
  }
  pclose(p);
  return m;
}

std::string status() {
  char reply[256];
  plat_media_command("status mp3 mode", reply, sizeof reply, 0);
  return reply;
}

// Lets real time pass with the frame tick's keep-alive running.
void keep_alive_for(uint32_t ms) {
  const uint32_t end = SDL_GetTicks() + ms;
  while (!SDL_TICKS_PASSED(SDL_GetTicks(), end)) {
    music_keep_alive();
    SDL_Delay(1);
  }
}

class DesktopAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    write_audio_archives(game_);
    read_archive_index(0);
    read_archive_index(1);
  }
  GameFolder game_;
  InFolder in_{game_.path()};
};

TEST_F(DesktopAudio, ThePieceSoundsLoopsAndBgmStopSwitchesToSlotZero) {
  const std::string raw = game_.path() + "/captured.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  set_script_text("#BGM_PLAY 3\r\n");
  run_command();  // the 1000 ms piece of 440 Hz
  ASSERT_EQ(status(), "playing");
  keep_alive_for(2300);
  cmd_bgm_stop(Args{});  // slot 0: 300 ms of 880 Hz
  keep_alive_for(900);
  close_music_device();
  release_music_buffer();
  Mix_CloseAudio();  // flushes the capture file

  const struct {
    double from, seconds, hz;
  } stretches[] = {
      {0.2, 0.6, 440},  // the piece
      {1.2, 0.6, 440},  // started again after its end
      {2.4, 0.5, 880},  // the entry of slot 0 at once, looping
  };
  for (const auto& s : stretches) {
    SCOPED_TRACE(s.from);
    const Measure m = measure(raw, s.from, s.seconds);
    EXPECT_GT(m.rms, 0.2);
    EXPECT_NEAR(m.hz, s.hz, s.hz * 0.05);
  }
}

// Without a sound device the game runs silently, saying so in one line of
// its own; the errors ALSA's library prints for a device that is not there
// stay off stderr.
TEST_F(DesktopAudio, WithoutASoundDeviceTheGameRunsSilently) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* driver;
    const char* alsa_config;  // ALSA_CONFIG_PATH, or null
  } cases[] = {{"no-such-driver", nullptr}, {"alsa", "/nonexistent/alsa.conf"}};
  using ::testing::HasSubstr;
  using ::testing::Not;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.driver);
    EXPECT_EXIT(
        {
          setenv("SDL_AUDIODRIVER", c.driver, 1);
          if (c.alsa_config) setenv("ALSA_CONFIG_PATH", c.alsa_config, 1);
          set_script_text("#BGM_PLAY 3\r\n");
          run_command();
          const bool music = status() == "playing";
          play_sound_by_key(1);
          const bool sound = Mix_Playing(0) == 1;
          std::fprintf(stderr, "music %d sound %d\n", music, sound);
          std::exit(music && sound ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        ::testing::AllOf(::testing::MatchesRegex("velmora: no sound device [^\n]*\nmusic 1 sound 1\n"),
                         Not(HasSubstr("ALSA lib"))));
  }
}

// Plays each of these sounds, which the mixer would all decode, and tells on
// stderr whether it played.
void play_each_sound() {
  const struct {
    const char* name;
    std::string image;
  } cases[] = {
      {"pcm", fixture_sound(1)},
      {"flac", sox_sound("", "flac")},
      {"float", sox_sound("-e floating-point -b 32", "wav")},
      {"adpcm", sox_sound("-e ima-adpcm", "wav")},
  };
  for (const auto& c : cases) {
    const int played = plat_play_sound(reinterpret_cast<const uint8_t*>(c.image.data()), c.image.size());
    std::fprintf(stderr, "%s %d %d, ", c.name, played, Mix_Playing(0));
  }
}

// Only the PCM WAVE reaches the mixer, as only it plays on the headless
// backend.
TEST_F(DesktopAudio, OnlyAPcmWaveSoundPlays) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        play_each_sound();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "pcm 1 1, flac 0 0, float 0 0, adpcm 0 0, ");
}

}  // namespace

namespace {

// The RMS of the left channel in each tenth of a second of the captured
// output, 0-1.
std::vector<double> levels_of(const std::string& raw) {
  const std::string bytes = slurp(raw);
  const size_t frame = 4, window = 4410;
  std::vector<double> levels;
  for (size_t at = 0; at + window * frame <= bytes.size(); at += window * frame) {
    double sum = 0;
    for (size_t i = 0; i < window; ++i) {
      int16_t v;
      std::memcpy(&v, bytes.data() + at + i * frame, 2);
      sum += static_cast<double>(v) * v;
    }
    levels.push_back(std::sqrt(sum / window) / 32768.0);
  }
  return levels;
}

// Keeps the music going until the disk driver's capture file raw has grown
// by a second of audio (44100 frames of 4 bytes) from its size now, or a
// hang guard of 20 s has passed: the driver writes at the device's pace,
// which on a busy machine is not the clock's.
void keep_alive_for_a_captured_second(const std::string& raw) {
  const auto captured = [&raw]() {
    std::error_code error;
    const std::uintmax_t n = std::filesystem::file_size(raw, error);
    return error ? std::uintmax_t{0} : n;
  };
  const std::uintmax_t goal = captured() + 44100 * 4;
  const uint32_t guard = SDL_GetTicks() + 20000;
  while (captured() < goal && !SDL_TICKS_PASSED(SDL_GetTicks(), guard)) {
    music_keep_alive();
    SDL_Delay(1);
  }
}

// Plays the piece at full volume, at half, at none and at full again, a
// second of captured output each, into the disk driver's file raw; exits 0 when the output
// went through those levels in that order (wherever the device's thread,
// late on a busy machine, put them) and the sounds' channel took its own.
[[noreturn]] void play_at_volumes(const std::string& raw) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  set_script_text("#BGM_PLAY 3\r\n");
  run_command();  // the 1000 ms piece of 440 Hz, looping
  keep_alive_for_a_captured_second(raw);
  plat_set_volumes(50, 25);
  keep_alive_for_a_captured_second(raw);
  plat_set_volumes(0, 25);
  keep_alive_for_a_captured_second(raw);
  plat_set_volumes(100, 100);
  keep_alive_for_a_captured_second(raw);
  plat_set_volumes(100, 25);
  const int sound = Mix_Volume(0, -1);
  close_music_device();
  release_music_buffer();
  Mix_CloseAudio();
  const std::vector<double> levels = levels_of(raw);
  double full = 0;
  for (double l : levels) full = std::max(full, l);
  // The windows at full, half and no volume, in that order, then full again.
  const auto near = [&](double l, double share) { return std::abs(l - share * full) <= 0.03 * full; };
  size_t at = 0;
  int reached = 0;
  const double shares[] = {1.0, 0.5, 0.0, 1.0};
  for (; at < levels.size() && reached < 4; ++at)
    if (near(levels[at], shares[reached])) ++reached;
  std::string shown;
  for (double l : levels) shown += std::to_string(static_cast<int>(l / full * 100 + 0.5)) + " ";
  std::fprintf(stderr, "%s| full %.3f, sound %d\n", shown.c_str(), full, sound);
  std::exit(full > 0.2 && reached == 4 && sound == MIX_MAX_VOLUME / 4 ? 0 : 1);
}

// The volumes reach the mixer: the music at half its volume is half as
// loud, at none silent, and back at full as loud as before; the sounds'
// channel takes its own.
TEST_F(DesktopAudio, TheVolumesAreTheMixers) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(play_at_volumes(game_.path() + "/captured.raw"), ::testing::ExitedWithCode(0), "");
}

}  // namespace
