#include "support/audio_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "kvo.h"
#include "support/fixture.h"

namespace {

std::string run_tool(const std::string& command, const std::string& result_file) {
  GameFolder work;
  const std::string full = "cd '" + work.path() + "' && " + command;
  EXPECT_EQ(std::system(full.c_str()), 0) << full;
  std::string bytes;
  EXPECT_TRUE(read_file(work.path() + "/" + result_file, &bytes)) << full;
  return bytes;
}

std::string tone(double seconds, int tone_hz, int sample_rate, int channels) {
  return "sox -q -n -r " + std::to_string(sample_rate) + " -c " + std::to_string(channels) +
         " -b 16 tone.wav synth " + std::to_string(seconds) + " sine " + std::to_string(tone_hz) + " vol 0.5";
}

}  // namespace

std::string make_mp3(double seconds, int tone_hz, int sample_rate, int channels, const std::string& lame_options) {
  return run_tool(tone(seconds, tone_hz, sample_rate, channels) + " && lame --quiet " + lame_options +
                      " tone.wav tone.mp3",
                  "tone.mp3");
}

std::string make_wav(double seconds, int tone_hz) { return run_tool(tone(seconds, tone_hz, 22050, 1), "tone.wav"); }
