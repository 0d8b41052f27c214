// The music device's command language and the MP3 length finder.
#include <gtest/gtest.h>

#include <string>

#include "platform/common/media_device.h"
#include "platform/common/mp3_length.h"
#include "support/audio_fixture.h"
#include "support/fixture.h"

namespace {

// One encoding to generate: the first three fields shape the tone and the options go to the
// encoder, which decides the MPEG version, the bitrate and whether a tag frame is written.
struct Mp3Case {
  double seconds;
  int sample_rate;
  int channels;
  const char* lame_options;
};

// The expected length is computed from what was encoded, not from a stored number, so a new case
// needs just a row in the table.
TEST(Mp3Length, DecodedLengthOfEncodings) {
  const Mp3Case cases[] = {
      {1.0, 44100, 2, "-b 128"},                     // MPEG 1
      {0.5, 22050, 1, "-b 64"},                      // MPEG 2, 576 samples a frame
      {0.4, 11025, 1, "-b 32"},                      // MPEG 2.5
      {2.0, 48000, 2, "-V 4"},                       // variable bitrate
      {1.5, 32000, 2, "-b 96 --id3v2-only --tt x"},  // behind an ID3v2 tag
      {0.25, 44100, 1, "-b 64 -t"},                  // no Info frame: delay and padding stay in
      {0.5, 22050, 1, "-b 32"},                      // a bitrate too low to hold one
  };
  for (const Mp3Case& c : cases) {
    SCOPED_TRACE(c.lame_options);
    const std::string mp3 = make_mp3(c.seconds, 440, c.sample_rate, c.channels, c.lame_options);
    Mp3Length length{};
    ASSERT_EQ(mp3_length(reinterpret_cast<const uint8_t*>(mp3.data()), mp3.size(), &length), 1);
    EXPECT_EQ(length.sample_rate, static_cast<uint32_t>(c.sample_rate));
    // Adding 0.5 before the cast rounds to the nearest sample, as the product may fall just below
    // a whole number: 0.4 s at 11025 Hz has to give 4410, not 4409.
    const uint64_t samples = static_cast<uint64_t>(c.seconds * c.sample_rate + 0.5);
    // The encoder writes "Info" for constant and "Xing" for variable bitrate. The check looks at
    // the bytes produced, so the table need not say which cases carry a tag.
    const bool tagged = mp3.find("Info") != std::string::npos || mp3.find("Xing") != std::string::npos;
    if (tagged) {
      EXPECT_EQ(length.samples, samples);
      EXPECT_EQ(length.ms, static_cast<uint64_t>(c.seconds * 1000 + 0.5));
    } else {
      // Without the encoder's tag, the encoder delay and the last frame's
      // padding are heard as silence: at most two frames more.
      EXPECT_GE(length.samples, samples);
      // The bound leaves room for 3456 samples: for either 11025-sample case without a tag, a
      // result from 11025 to 14481 passes.
      EXPECT_LE(length.samples, samples + 3 * 1152);
    }
  }
}

// The text holds FF FB, the start of a valid frame header, so finding those two bytes must not be
// enough to accept a stream.
TEST(Mp3Length, RefusesWhatHoldsNoFrames) {
  const std::string zeros(5000, '\0');
  const std::string text = "RIFF....WAVEfmt not an mpeg stream \xFF\xFB at random";
  const std::string mp3 = make_mp3(0.2, 440, 44100, 1);
  const std::string cut = mp3.substr(0, 300);  // not even one whole frame after the Info frame
  Mp3Length length{};
  for (const std::string* bytes : {&zeros, &text, &cut})
    EXPECT_EQ(mp3_length(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), &length), 0);
}

// A device whose file opens succeed when the file's first byte is 'G'.
int fake_opens;
// Shared by the fake backend and the tests: play sets it, close clears it, and a test clears it by
// hand to let a piece end.
bool fake_playing;
// A file that cannot be opened yields EOF and so counts as bad, not missing; media_file_missing
// therefore has to come from the device itself.
int fake_open(const char* file) {
  ++fake_opens;
  FILE* f = std::fopen(file, "rb");
  const int c = f ? std::fgetc(f) : EOF;
  if (f) std::fclose(f);
  return c == 'G' ? media_ok : media_bad_file;
}
int fake_play() {
  fake_playing = true;
  return media_ok;
}
int fake_is_playing() { return fake_playing ? 1 : 0; }
void fake_close() { fake_playing = false; }
const MediaBackend fake = {fake_open, fake_play, fake_is_playing, fake_close};

// The device keeps its open alias from one call to the next, so a test that opens one must close
// it before it ends. The answer starts as "junk" to show whether a failing command clears the
// reply.
int send(const std::string& command, std::string* reply = nullptr) {
  char answer[256] = "junk";
  const int error = media_device_command(fake, command.c_str(), answer, sizeof answer);
  if (reply) *reply = answer;
  return error;
}

// The device holds one piece at a time: while "mp3" is open, another alias is refused even for the
// same file.
TEST(MediaDevice, CommandsOnAnAliasThatIsNotOpenFail) {
  GameFolder folder;
  const std::string song = folder.path() + "/song.mp3";
  folder.file("song.mp3", "Good");
  std::string reply;
  EXPECT_EQ(send("status mp3 mode", &reply), media_not_open);
  EXPECT_EQ(reply, "");
  EXPECT_EQ(send("close mp3"), media_not_open);
  EXPECT_EQ(send("play mp3 notify"), media_not_open);
  EXPECT_EQ(send(""), media_unknown_command);
  EXPECT_EQ(send("open " + folder.path() + "/missing.mp3 type mpegvideo alias mp3"), media_file_missing);
  ASSERT_EQ(send("open " + song + " type mpegvideo alias mp3"), media_ok);
  EXPECT_EQ(send("status other mode"), media_not_open);
  EXPECT_EQ(send("open " + song + " alias second"), media_alias_in_use);
  EXPECT_EQ(send("close mp3"), media_ok);
  EXPECT_EQ(send("close mp3"), media_not_open);
}

// The capitals in OPEN and MP3 and the quotes around the path are deliberate: keywords and aliases
// match in any case, and a quoted path is accepted.
TEST(MediaDevice, StatusFollowsThePiece) {
  GameFolder folder;
  folder.file("song.mp3", "Good");
  std::string reply;
  ASSERT_EQ(send("OPEN \"" + folder.path() + "/song.mp3\" type mpegvideo alias mp3"), media_ok);
  EXPECT_EQ(send("status mp3 mode", &reply), media_ok);
  EXPECT_EQ(reply, "stopped");
  EXPECT_EQ(send("play MP3 notify"), media_ok);
  EXPECT_EQ(send("status mp3 mode", &reply), media_ok);
  EXPECT_EQ(reply, "playing");
  fake_playing = false;  // the piece ends
  EXPECT_EQ(send("status mp3 mode", &reply), media_ok);
  EXPECT_EQ(reply, "stopped");
  EXPECT_EQ(send("close mp3"), media_ok);
}

// Five attempts on the same bad file cost one backend open, a changed file a second, and the two
// successful opens bring the count to 4. All three contents are nine bytes long, so the size alone
// cannot reveal the change.
TEST(MediaDevice, AFileThatFailedIsNotReadAgainUntilItChanges) {
  GameFolder folder;
  const std::string open = "open " + folder.path() + "/play.mp3 type mpegvideo alias mp3";
  folder.file("play.mp3", "Bad piece");
  fake_opens = 0;
  for (int tick = 0; tick < 5; ++tick) EXPECT_EQ(send(open), media_bad_file);
  EXPECT_EQ(fake_opens, 1);
  folder.file("play.mp3", "Bad other");  // same size, new content
  EXPECT_EQ(send(open), media_bad_file);
  EXPECT_EQ(fake_opens, 2);
  folder.file("play.mp3", "Good mp3!");
  ASSERT_EQ(send(open), media_ok);
  ASSERT_EQ(send("close mp3"), media_ok);
  ASSERT_EQ(send(open), media_ok);  // successes are not remembered
  EXPECT_EQ(fake_opens, 4);
  EXPECT_EQ(send("close mp3"), media_ok);
}

}  // namespace
