// The desktop music stream driven as the mixer drives it: a piece opened
// and played, its samples pulled a device period at a time, as fast as the
// test can (so each pull waits until the piece's feed has decoded what the
// hook would decode itself).
#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/desktop/music_stream.h"
#include "support/audio_fixture.h"
#include "support/fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int rate = 44100;
constexpr size_t frame = 4;  // 16-bit stereo
constexpr int period = 2048 * frame;

const char* name(MusicSource s) {
  static const char* const names[] = {"none", "streamed", "fed", "kept"};
  return names[static_cast<int>(s)];
}

// What the hook keeps ahead of a period: a fifth of a second.
constexpr size_t lead = rate / 5 * frame;

void pull(Bytes& heard) {
  for (int i = 0; i < 200000 && music_stream_ready() < period + lead; ++i) usleep(100);
  const size_t at = heard.size();
  heard.resize(at + period);
  music_stream_fill(nullptr, heard.data() + at, period);
}

// Opens the piece; returns where its samples come from.
MusicSource open_piece(const std::string& file) {
  EXPECT_TRUE(music_stream_open(file.c_str())) << file;
  return music_stream_source();
}

// Plays the open piece until it has been decoded to its end.
void play_to_end(Bytes& heard) {
  music_stream_play();
  for (int i = 0; i < 100000 && music_stream_playing(); ++i) pull(heard);
  EXPECT_FALSE(music_stream_playing());
}

// The piece looped as the engine's keep-alive loops it: opened and played,
// and at its end closed, opened and played again, `passes` times; then the
// rest of the buffer pulled. Trailing silence is dropped.
struct Loop {
  Bytes heard;
  std::vector<MusicSource> sources;  // at each open
};

Loop play_passes(const std::string& file, int passes) {
  Loop loop;
  for (int i = 0; i < passes; ++i) {
    loop.sources.push_back(open_piece(file));
    play_to_end(loop.heard);
    music_stream_close();
  }
  for (int i = 0; i < 40; ++i) pull(loop.heard);
  while (!loop.heard.empty() && loop.heard.back() == 0) loop.heard.pop_back();
  return loop;
}

// MP3 frames without the encoder's tag, so the decoder can judge the
// length only from the first frame: 0.3 s at 320 kbps, then 3 s at 32 kbps,
// judged far shorter than it is.
std::string misjudged_piece() {
  return make_mp3(0.3, 440, rate, 2, "-t -b 320") + make_mp3(3.0, 660, rate, 2, "-t -b 32");
}

class DesktopMusicStream : public ::testing::Test {
 protected:
  void SetUp() override {
    // A mixer that an earlier test of the process opened lets go of the hook.
    hooked_ = SDL_WasInit(SDL_INIT_AUDIO) != 0;
    if (hooked_) Mix_HookMusic(nullptr, nullptr);
    music_stream_start(rate, AUDIO_S16SYS, 2, nullptr);
  }
  void TearDown() override {
    music_stream_close();
    music_decode_in_hook = false;
    music_stream_start(rate, AUDIO_S16SYS, 2, nullptr);
    if (hooked_) Mix_HookMusic(music_stream_fill, nullptr);
  }
  // Every piece decoded in the hook (and no feed kept from before).
  void stream_everything() {
    music_decode_in_hook = true;
    music_stream_start(rate, AUDIO_S16SYS, 2, nullptr);
  }
  void feed_again() {
    music_decode_in_hook = false;
    music_stream_start(rate, AUDIO_S16SYS, 2, nullptr);
  }
  std::string piece(const std::string& bytes, const std::string& file = "piece.mp3") {
    folder_.file(file, bytes);
    return folder_.path() + "/" + file;
  }

  GameFolder folder_;
  bool hooked_ = false;
};

// Decoded ahead on the feed's thread, a piece sounds as it does decoded in
// the hook, loop after loop; a loop played again from the kept feed, whose
// start was decoded behind the end, follows the first without a gap. So
// does one whose length the decoder cannot tell from its first frame.
TEST_F(DesktopMusicStream, APieceFedAheadSoundsAsDecodedInTheHookAndLoopsFromItsFeed) {
  struct Case {
    const char* what;
    std::string mp3;
    size_t frames;  // of a pass, when known exactly
    MusicSource first, second;
  };
  const Case cases[] = {
      {"a stereo piece at the device's rate", make_mp3(1.0, 440, rate, 2), 44100, MusicSource::fed, MusicSource::kept},
      {"a mono piece at half the rate", make_mp3(1.0, 440, rate / 2, 1), 0, MusicSource::fed, MusicSource::kept},
      {"a piece judged shorter than it is", misjudged_piece(), 0, MusicSource::fed, MusicSource::kept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = piece(c.mp3);
    stream_everything();
    const Loop streamed = play_passes(file, 2);
    EXPECT_STREQ(name(streamed.sources[0]), "streamed");
    EXPECT_STREQ(name(streamed.sources[1]), "streamed");
    feed_again();
    const Loop fed = play_passes(file, 2);
    EXPECT_STREQ(name(fed.sources[0]), name(c.first));
    EXPECT_STREQ(name(fed.sources[1]), name(c.second));
    ASSERT_GT(fed.heard.size(), size_t{rate} * frame);
    EXPECT_TRUE(fed.heard == streamed.heard)
        << fed.heard.size() << " bytes fed ahead, " << streamed.heard.size() << " decoded in the hook";
    // The second pass repeats the first right behind it: the pass is as
    // long as the piece when its length is known, else the shortest that
    // the rest repeats.
    const Bytes& h = fed.heard;
    size_t pass = c.frames * frame;
    for (size_t at = h.size() / 2 / frame * frame; !pass && at < h.size(); at += frame)
      if (std::equal(h.begin() + static_cast<long>(at), h.end(), h.begin())) pass = at;
    ASSERT_GT(pass, 0u);
    EXPECT_LE(h.size(), 2 * pass);
    EXPECT_GE(h.size() + 64 * frame, 2 * pass);
    EXPECT_TRUE(std::equal(h.begin() + static_cast<long>(pass), h.end(), h.begin()));
  }
}

// Opened again, a piece plays from its kept feed only while the file is
// the one read: one rewritten in place, to the same size and with
// its time of change set back, and one opened again after another piece,
// are decoded afresh.
TEST_F(DesktopMusicStream, APieceIsDecodedAfreshWhenItsFileChangedOrAnotherPieceCameBetween) {
  const std::string first = make_mp3(1.0, 440, rate, 2), second = make_mp3(1.0, 660, rate, 2);
  ASSERT_EQ(first.size(), second.size());
  const std::string file = piece(first), other = piece(make_mp3(0.5, 880, rate, 2), "other.mp3");
  const Loop heard_first = play_passes(file, 1);
  ASSERT_STREQ(name(heard_first.sources[0]), "fed");

  struct stat before {};
  ASSERT_EQ(stat(file.c_str(), &before), 0);
  FILE* f = std::fopen(file.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(second.data(), 1, second.size(), f), second.size());
  std::fclose(f);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  struct stat after {};
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  ASSERT_EQ(after.st_ino, before.st_ino);

  const Loop heard_second = play_passes(file, 1);
  EXPECT_STREQ(name(heard_second.sources[0]), "fed");
  stream_everything();
  const Loop streamed_second = play_passes(file, 1);
  EXPECT_STREQ(name(streamed_second.sources[0]), "streamed");
  EXPECT_TRUE(heard_second.heard != heard_first.heard);
  EXPECT_TRUE(heard_second.heard == streamed_second.heard);

  feed_again();
  for (const std::string& opened : {file, other, file})
    EXPECT_STREQ(name(play_passes(opened, 1).sources[0]), "fed") << opened;
}

// A three-minute stereo piece, far longer than the second the feed holds,
// plays through it to its exact length, and the loop from the kept feed
// repeats it sample for sample right behind its end; a piece stopped
// halfway and opened again starts from its beginning.
TEST_F(DesktopMusicStream, AThreeMinutePieceIsFedToItsEndAndLoops) {
  const size_t frames = size_t{rate} * 180;
  const std::string file = piece(make_mp3(180, 440, rate, 2, "-b 128"));
  Bytes passes[2];
  for (Bytes& pass : passes) {
    const MusicSource source = open_piece(file);
    EXPECT_STREQ(name(source), &pass == passes ? "fed" : "kept");
    play_to_end(pass);
    music_stream_close();
  }
  // What the hook still held of the first pass is in the first pull of
  // the second: the passes are cut at the piece's length.
  Bytes heard = passes[0];
  heard.insert(heard.end(), passes[1].begin(), passes[1].end());
  for (int i = 0; i < 40; ++i) pull(heard);
  ASSERT_GE(heard.size(), 2 * frames * frame);
  EXPECT_TRUE(std::all_of(heard.begin() + static_cast<long>(2 * frames * frame), heard.end(), [](uint8_t b) {
    return b == 0;
  })) << "the passes are longer than the piece";
  EXPECT_TRUE(std::equal(heard.begin(), heard.begin() + static_cast<long>(frames * frame),
                         heard.begin() + static_cast<long>(frames * frame)))
      << "the loop does not repeat the piece right behind its end";
  const auto quiet_at_end = std::find_if(heard.rbegin() + static_cast<long>(heard.size() - frames * frame),
                                         heard.rend(), [](uint8_t b) { return b != 0; }) -
                            (heard.rbegin() + static_cast<long>(heard.size() - frames * frame));
  EXPECT_LT(quiet_at_end, 64 * static_cast<long>(frame)) << "the first pass falls silent before its end";

  // Halfway through, closed and opened again: from the start.
  Bytes half;
  open_piece(file);
  music_stream_play();
  for (size_t i = 0; i < frames * frame / 2 / period; ++i) pull(half);
  music_stream_close();
  Bytes again;
  EXPECT_STREQ(name(open_piece(file)), "kept");
  music_stream_play();
  for (int i = 0; i < 100; ++i) pull(again);
  EXPECT_TRUE(std::equal(again.begin(), again.end(), heard.begin())) << "the piece opened again does not start anew";
}

}  // namespace
