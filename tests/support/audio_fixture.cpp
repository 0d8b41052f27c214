/*
 * Makes the music and sounds of the audio tests by running sox and lame through the shell, so both
 * must be installed. Each command works in a folder of its own, and its result is handed back as
 * bytes. The fixed pieces are made once and kept, and write_audio_archives packs them into a
 * game's 00.kvo and 01.kvo under the keys they are asked for by.
 */
#include "support/audio_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "kvo.h"
#include "support/fixture.h"

namespace {

// A failed command or missing result is reported with EXPECT, since ASSERT cannot be used in a
// function that returns a value.
std::string run_tool(const std::string& command, const std::string& result_file) {
  GameFolder work;
  const std::string full = "cd '" + work.path() + "' && " + command;
  EXPECT_EQ(std::system(full.c_str()), 0) << full;
  std::string bytes;
  EXPECT_TRUE(read_file(work.path() + "/" + result_file, &bytes)) << full;
  return bytes;
}

// Gives the command, not the sound; tone.wav appears in the folder where the command is run.
std::string tone(double seconds, int tone_hz, int sample_rate, int channels) {
  return "sox -q -n -r " + std::to_string(sample_rate) + " -c " + std::to_string(channels) + " -b 16 tone.wav synth " +
         std::to_string(seconds) + " sine " + std::to_string(tone_hz) + " vol 0.5";
}

}  // namespace

std::string make_mp3(double seconds, int tone_hz, int sample_rate, int channels, const std::string& lame_options) {
  return run_tool(
      tone(seconds, tone_hz, sample_rate, channels) + " && lame --quiet " + lame_options + " tone.wav tone.mp3",
      "tone.mp3");
}

std::string make_wav(double seconds, int tone_hz) { return run_tool(tone(seconds, tone_hz, 22050, 1), "tone.wav"); }

// The first call makes all three pieces, whatever its key. A key other than 0 and 3 gets the piece
// for 7.
const std::string& fixture_piece(int key) {
  static const std::string rest = make_mp3(0.3, 880, 44100, 2);
  static const std::string three = make_mp3(1.0, 440, 44100, 2);
  static const std::string seven = make_mp3(0.5, 660, 44100, 2);
  return key == 0 ? rest : key == 3 ? three : seven;
}

const std::string& fixture_sound(int key) {
  static const std::string one = make_wav(0.5, 1000);
  static const std::string two = make_wav(0.2, 1500);
  return key == 1 ? one : two;
}

// A failed ASSERT leaves just this function, before either archive is written; the calling test
// goes on.
void write_audio_archives(const GameFolder& game) {
  std::string music, sounds, error;
  ASSERT_TRUE(build_archive(
      {{0, fixture_piece(0), "0.mp3"}, {3, fixture_piece(3), "3.mp3"}, {7, fixture_piece(7), "7.mp3"}}, &music, &error))
      << error;
  ASSERT_TRUE(build_archive({{1, fixture_sound(1), "1.wav"}, {2, fixture_sound(2), "2.wav"}}, &sounds, &error))
      << error;
  game.file("00.kvo", music);
  game.file("01.kvo", sounds);
}

// The options stand before the output's name, so sox applies them to that file; type is its
// extension and picks the format.
std::string sox_sound(const std::string& options, const std::string& type) {
  GameFolder work;
  const std::string command = "cd '" + work.path() + "' && sox -q -n -r 22050 -c 1 " + options + " sound." + type +
                              " synth 0.2 sine 1000 vol 0.5";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return work.read("sound." + type);
}
