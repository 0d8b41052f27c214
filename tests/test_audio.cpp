// Music and sound effects on the headless backend, checked on the log of
// media commands, sounds and file writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "commands/commands.h"
#include "core/state.h"
#include "graphics/archive.h"
#include "graphics/scene.h"
#include "platform/common/wave.h"
#include "platform/platform.h"
#include "shell/shell.h"
#include "support/audio_fixture.h"
#include "support/engine_env.h"
#include "support/fixture.h"

namespace {

const char open_line[] = "open play.mp3 type mpegvideo alias mp3";

// Times of the log lines of one media command (with `ok` as given).
std::vector<long long> media_times(const ReplayOutcome& r, const std::string& command, bool ok = true) {
  std::vector<long long> out;
  for (const std::string& line : r.events("media"))
    if (json_text(line, "command") == command && (line.find("\"ok\": true") != std::string::npos) == ok)
      out.push_back(json_number(line, "t"));
  return out;
}

// Sizes of the writes to play.mp3.
std::vector<long long> music_writes(const ReplayOutcome& r) {
  std::vector<long long> out;
  for (const std::string& line : r.events("file_write"))
    if (json_text(line, "name") == "play.mp3") out.push_back(json_number(line, "bytes"));
  return out;
}

long long size_of(int key) { return static_cast<long long>(fixture_piece(key).size()); }

// Runs a fixture game with the music and sound archives; *music gets what
// play.mp3 holds at the end.
ReplayOutcome run_game(const std::string& script, const std::string& events, std::string* music = nullptr) {
  GameFolder game;
  write_audio_archives(game);
  game.script("s_00.kvo", script);
  ReplayOutcome r = run_replay(game, events);
  EXPECT_EQ(r.exit_code, 0) << r.error_output;
  if (music) *music = game.read("play.mp3");
  return r;
}

TEST(Music, PieceLoopsAndBgmPlayOfThePlayingPieceRestartsIt) {
  std::string music;
  const ReplayOutcome r =
      run_game("#BGM_PLAY 3\r\n#WAIT 300\r\n#BGM_PLAY 3\r\nhello\r\n#A\r\n", "run 2500\nstate s.json\n", &music);
  EXPECT_EQ(music, fixture_piece(3));
  EXPECT_EQ(music_writes(r), (std::vector<long long>{size_of(3), size_of(3)}));
  const std::vector<long long> opens = media_times(r, open_line);
  ASSERT_EQ(opens.size(), 4u);
  EXPECT_GE(opens[1] - opens[0], 300);
  EXPECT_LE(opens[1] - opens[0], 310);
  // The restart set the piece back to its beginning; from there it plays
  // its 1000 ms and starts again within the tick in which it ended.
  EXPECT_EQ(opens[2] - opens[1], 1000);
  EXPECT_EQ(opens[3] - opens[2], 1000);
  EXPECT_EQ(media_times(r, "play mp3 notify"), opens);
  EXPECT_EQ(media_times(r, "close mp3").size(), 3u);  // the first found no device open
  // The keep-alive asks every tick while the piece plays.
  const std::vector<long long> asked = media_times(r, "status mp3 mode");
  EXPECT_GE(asked.size(), 2190u);
  const std::string state = r.output("s.json");
  EXPECT_EQ(json_number(state, "current_bgm"), 3);
  EXPECT_EQ(json_number(state, "requested_bgm"), 3);
}

// --quiet-keep-alive drops only the status queries that repeat the media
// line before them; every other line stays, in its order.
TEST(Music, AQuietLogLeavesOutOnlyRepeatedStatusQueries) {
  GameFolder game;
  write_audio_archives(game);
  game.script("s_00.kvo", "#BGM_PLAY 3\r\n#WAIT 300\r\n#BGM_STOP\r\nhello\r\n#A\r\n");
  const ReplayOutcome full = run_replay(game, "run 2500\n"),
                      quiet = run_replay(game, "run 2500\n", "--quiet-keep-alive");
  ASSERT_EQ(full.exit_code, 0) << full.error_output;
  ASSERT_EQ(quiet.exit_code, 0) << quiet.error_output;
  const auto without_status = [](const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
      if (json_text(line, "command") != "status mp3 mode") out.push_back(line);
    return out;
  };
  const std::vector<std::string> full_media = full.events("media"), quiet_media = quiet.events("media");
  EXPECT_EQ(without_status(quiet_media), without_status(full_media));
  EXPECT_GE(full_media.size(), 2000u);
  EXPECT_LT(quiet_media.size() * 20, full_media.size());
  // What stays of the queries: each one that tells something new.
  std::string previous;
  size_t status_lines = 0;
  for (const std::string& line : quiet_media) {
    const std::string fields = line.substr(line.find("\"command\""));
    if (json_text(line, "command") == "status mp3 mode") {
      ++status_lines;
      EXPECT_NE(fields, previous) << line;
    }
    previous = fields;
  }
  EXPECT_GE(status_lines, 3u);
}

TEST(Music, APieceThatEndsDuringWaitRestartsAfterIt) {
  const ReplayOutcome r = run_game("#BGM_PLAY 7\r\n#WAIT 1200\r\nhello\r\n#A\r\n", "run 1500\n");
  const std::vector<long long> opens = media_times(r, open_line);
  ASSERT_EQ(opens.size(), 2u);
  EXPECT_GE(opens[1] - opens[0], 1200);
  EXPECT_LE(opens[1] - opens[0], 1210);
  // The piece ended 500 ms in; nobody asked until the wait was over.
  for (long long t : media_times(r, "status mp3 mode")) EXPECT_FALSE(t >= opens[0] + 500 && t < opens[1]) << t;
}

TEST(Music, StopAndAudioOffPlaySlotZeroAndKeepTheKey) {
  struct Case {
    const char* script;
    int current_bgm;
  } cases[] = {
      {"#BGM_PLAY 3\r\n#BGM_STOP\r\nhello\r\n#A\r\n", 3},
      {"#FLAG_COPY 203 1\r\n#BGM_PLAY 7\r\nhello\r\n#A\r\n", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::string music;
    const ReplayOutcome r = run_game(c.script, "run 700\nstate s.json\n", &music);
    EXPECT_EQ(music, fixture_piece(0));
    const std::vector<long long> opens = media_times(r, open_line);
    ASSERT_GE(opens.size(), 3u);
    EXPECT_EQ(opens[opens.size() - 1] - opens[opens.size() - 2], 300);  // slot 0 loops too
    const std::string state = r.output("s.json");
    EXPECT_EQ(json_number(state, "current_bgm"), c.current_bgm);
    EXPECT_EQ(json_number(state, "requested_bgm"), c.current_bgm);
  }
}

TEST(Music, AnAbsentKeyStartsNothingAndThePreviousPieceComesBack) {
  const ReplayOutcome r =
      run_game("#BGM_PLAY 3\r\n#WAIT 200\r\n#BGM_PLAY 99\r\nhello\r\n#A\r\n", "run 400\nstate s.json\n");
  EXPECT_EQ(music_writes(r), (std::vector<long long>{size_of(3)}));
  const std::vector<long long> opens = media_times(r, open_line);
  const std::vector<long long> closes = media_times(r, "close mp3");
  ASSERT_EQ(opens.size(), 2u);
  ASSERT_EQ(closes.size(), 1u);  // the first close found no device open
  // The keep-alive at the end of that tick opens play.mp3 again: the
  // previous piece, from its beginning.
  EXPECT_EQ(opens[1], closes[0]);
  EXPECT_EQ(media_times(r, "status mp3 mode", false), (std::vector<long long>{opens[1]}));
  EXPECT_EQ(json_number(r.output("s.json"), "current_bgm"), 99);
}

TEST(Music, WithoutAPieceOnDiskEveryCommandFailsSilently) {
  // No music archive at all; or one, with a play.mp3 that cannot be written
  // (a folder of that name): then BGM_PLAY sends nothing after its close.
  for (const bool archives : {false, true}) {
    SCOPED_TRACE(archives);
    GameFolder game;
    if (archives) {
      write_audio_archives(game);
      ASSERT_EQ(mkdir((game.path() + "/play.mp3").c_str(), 0755), 0);
    }
    game.script("s_00.kvo", "#BGM_PLAY 3\r\nhello\r\n#A\r\n");
    const ReplayOutcome r = run_replay(game, "run 20\n");
    const std::vector<std::string> media = r.events("media");
    EXPECT_GE(media.size(), 4u * 19);
    for (const std::string& line : media) EXPECT_NE(line.find("\"ok\": false"), std::string::npos) << line;
    EXPECT_TRUE(media_times(r, open_line, false).empty());
    EXPECT_TRUE(r.events("message_box").empty());
    EXPECT_TRUE(r.events("file_write").empty());
  }
}

TEST(Music, ShutdownClosesTheDeviceAndDeletesTheFile) {
  GameFolder game;
  write_audio_archives(game);
  game.script("s_00.kvo", "#BGM_PLAY 3\r\nhello\r\n#A\r\n");
  const ReplayOutcome r = run_replay(game, "run 50\nanswer yes\nclose\nuntil exit 100\n");
  EXPECT_EQ(r.exit_code, 0) << r.error_output;
  const std::vector<std::string> media = r.events("media");
  ASSERT_FALSE(media.empty());
  EXPECT_EQ(json_text(media.back(), "command"), "close mp3");
  EXPECT_NE(media.back().find("\"ok\": true"), std::string::npos);
  EXPECT_FALSE(game.exists("play.mp3"));
}

TEST(Music, ALinkInThePlaceOfThePieceFileLeavesItsTargetAlone) {
  // A link to a file outside the folder, and one to a file not there yet.
  for (const bool target_exists : {true, false}) {
    SCOPED_TRACE(target_exists);
    GameFolder game, outside;
    write_audio_archives(game);
    game.script("s_00.kvo", "#BGM_PLAY 3\r\nhello\r\n#A\r\n");
    if (target_exists) outside.file("victim", "keep me");
    ASSERT_EQ(::symlink((outside.path() + "/victim").c_str(), (game.path() + "/play.mp3").c_str()), 0);
    const ReplayOutcome r = run_replay(game, "run 50\n");
    EXPECT_EQ(r.exit_code, 0) << r.error_output;
    EXPECT_EQ(outside.exists("victim"), target_exists);
    if (target_exists) {
      EXPECT_EQ(outside.read("victim"), "keep me");
    }
    // The link made way for a file of the piece, which plays.
    struct stat st;
    ASSERT_EQ(::lstat((game.path() + "/play.mp3").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_TRUE(game.read("play.mp3") == fixture_piece(3));
    EXPECT_EQ(media_times(r, open_line).size(), 1u);
  }
}

// Index records "file00000KEY,0,SIZE," of one entry each.
std::string records_of(const std::vector<std::pair<int, long long>>& entries) {
  std::string out;
  for (const auto& [key, size] : entries) out += "file00000" + std::to_string(key) + ",0," + std::to_string(size) + ",";
  return out;
}

// The bytes of each sound handed to the player.
std::vector<long long> sound_bytes(const ReplayOutcome& r) {
  std::vector<long long> out;
  for (const std::string& line : r.events("sound"))
    if (json_text(line, "action") == "play") out.push_back(json_number(line, "bytes"));
  return out;
}

constexpr long long music_limit = 64ll << 20;
constexpr long long sound_limit = 16ll << 20;

// A piece may hold 64 MiB and a sound 16 MiB; one byte more and the entry is
// refused like one that cannot be read: play.mp3 is left empty, and the
// sound player gets an empty image.
TEST(AudioEntries, APieceOver64MiBOrASoundOver16MiBIsRefused) {
  GameFolder game;
  game.sparse_archive("00.kvo", music_limit + 1 + index_area_bytes,
                      records_of({{3, music_limit}, {4, music_limit + 1}}));
  game.sparse_archive("01.kvo", sound_limit + 1 + index_area_bytes,
                      records_of({{1, sound_limit}, {2, sound_limit + 1}}));
  game.script("s_00.kvo", "#BGM_PLAY 3\r\n#WAIT 100\r\n#BGM_PLAY 4\r\n#WAV_PLAY 1\r\n#WAV_PLAY 2\r\nhello\r\n#A\r\n");
  const ReplayOutcome r = run_replay(game, "run 300\n");
  ASSERT_EQ(r.exit_code, 0) << r.error_output;
  long long written = 0;
  for (long long bytes : music_writes(r)) written += bytes;
  EXPECT_EQ(written, music_limit);
  EXPECT_TRUE(game.exists("play.mp3"));
  EXPECT_EQ(game.read("play.mp3").size(), 0u);
  EXPECT_EQ(sound_bytes(r), (std::vector<long long>{sound_limit, 0}));
}

// A 2 GiB music and sound archive, its one record almost all of it, costs no
// more memory than the music limit over a run of the same game with entries
// of 1000 bytes.
TEST(AudioEntries, ARecordOfTwoGigabytesCostsNoMoreThanTheLimit) {
  const auto run = [](long long file_size, long long record_size, std::string* music) {
    GameFolder game;
    game.sparse_archive("00.kvo", file_size, records_of({{3, record_size}}));
    game.sparse_archive("01.kvo", file_size, records_of({{3, record_size}}));
    game.script("s_00.kvo", "#BGM_PLAY 3\r\n#WAV_PLAY 3\r\nhello\r\n#A\r\n");
    ReplayOutcome r = run_replay(game, "run 100\n");
    EXPECT_EQ(r.exit_code, 0) << r.error_output;
    *music = game.read("play.mp3");
    return r;
  };
  std::string music;
  const ReplayOutcome ordinary = run(1000 + index_area_bytes, 1000, &music);
  EXPECT_EQ(music.size(), 1000u);
  EXPECT_EQ(sound_bytes(ordinary), (std::vector<long long>{1000}));
  const ReplayOutcome huge = run(2147483648ll, 2147000000ll, &music);
  EXPECT_EQ(music.size(), 0u);
  EXPECT_EQ(sound_bytes(huge), (std::vector<long long>{0}));
  ASSERT_GT(ordinary.peak_kb, 0);
  EXPECT_LE(huge.peak_kb, ordinary.peak_kb + music_limit / 1024)
      << "peak " << huge.peak_kb << " KiB, ordinary " << ordinary.peak_kb << " KiB";
}

TEST(Sound, ANewSoundCutsThePreviousOneAndAudioOffSilencesThem) {
  const ReplayOutcome r = run_game(
      "#WAV_PLAY 1\r\n#WAV_PLAY 2\r\n#WAIT 600\r\n#WAV_PLAY 1\r\n#WAV_PLAY 9\r\n"
      "#FLAG_COPY 203 1\r\n#WAV_PLAY 2\r\nhello\r\n#A\r\n",
      "run 1000\n");
  std::vector<std::string> sounds;
  for (const std::string& line : r.events("sound")) {
    if (json_text(line, "action") == "stop") {
      sounds.push_back(line.find("\"cut\": true") != std::string::npos ? "cut" : "stop");
    } else {
      EXPECT_NE(line.find("\"ok\": true"), std::string::npos) << line;
      sounds.push_back(std::to_string(json_number(line, "bytes")));
    }
  }
  const std::string one = std::to_string(fixture_sound(1).size()), two = std::to_string(fixture_sound(2).size());
  EXPECT_EQ(sounds, (std::vector<std::string>{"stop", one, "cut", two, "stop", one}));
}

// In-process: the engine's operations called directly in a game folder.
class AudioInProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    write_audio_archives(game_);
    read_archive_index(0);
    read_archive_index(1);
  }
  void TearDown() override {
    close_music_device();
    release_music_buffer();
    audio_off = 0;
  }
  std::string playing() {
    char reply[256];
    plat_media_command("status mp3 mode", reply, sizeof reply, 0);
    return reply;
  }
  GameFolder game_;
  InFolder in_{game_.path()};
};

TEST_F(AudioInProcess, SwitchingAudioOnStartsThePieceAskedForWhileOff) {
  audio_off = 1;
  set_script_text("#BGM_PLAY 7\r\n");
  run_command();
  EXPECT_EQ(game_.read("play.mp3"), fixture_piece(0));
  EXPECT_EQ(scene_state.current_bgm, 7);
  // What the configuration screen does when audio is switched on.
  audio_off = 0;
  requested_bgm = scene_state.current_bgm;
  resume_music();
  EXPECT_EQ(game_.read("play.mp3"), fixture_piece(7));
  EXPECT_EQ(playing(), "playing");
}

// A waiting page lets the loop wait while the piece plays on, or while the
// device fails to start it again as it failed the time before; not in the
// tick after a restart or after a first failure.
TEST_F(AudioInProcess, TheLoopWaitsOnlyWhileTheKeepAliveHasNothingToDo) {
  reset_engine_for_test();
  read_archive_index(0);
  set_script_text("#BGM_PLAY 7\r\n");
  run_command();  // 500 ms
  switch_mode(mode_message_waiting);
  auto tick = [](int calm_ticks) {
    plat_sleep(1);
    frame_tick();
    return frame_idle(calm_ticks).quiescent;
  };
  tick(1);
  EXPECT_EQ(tick(2), 1);
  plat_sleep(500);
  EXPECT_EQ(tick(2), 0) << "the piece started again";
  EXPECT_EQ(playing(), "playing");
  EXPECT_EQ(tick(2), 1);
  EXPECT_EQ(take_music_settled(), 0) << "taken by the rule";

  game_.file("play.mp3", "not music");
  plat_sleep(500);
  EXPECT_EQ(tick(2), 0) << "the first failure";
  EXPECT_EQ(tick(2), 1) << "the same failure again";
  EXPECT_EQ(tick(2), 1);
}

TEST_F(AudioInProcess, EntryBoundsComeFromTheFileNotTheIndex) {
  // An archive whose index names offsets and sizes beyond its 1000 bytes.
  std::string archive(1000, static_cast<char>(entry_scramble_constant + 'x'));
  std::string area(index_area_bytes, ' ');
  const std::string records =
      "file00000"
      "1,900,2147483647,"
      "file00000"
      "2,20000,10,"
      "file00000"
      "3,-5,10,";
  area.replace(0, records.size(), records);
  game_.file("00.kvo", archive + area);
  read_archive_index(0);
  const long long file_size = 1000 + static_cast<long long>(index_area_bytes);
  const struct {
    int slot;
    long long bytes;
  } cases[] = {{0, file_size - 900}, {1, 0}, {2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    close_music_device();
    play_music_entry(c.slot);
    const std::string written = game_.read("play.mp3");
    EXPECT_EQ(static_cast<long long>(written.size()), c.bytes);
    if (c.bytes) {
      EXPECT_EQ(written.substr(0, 100), std::string(100, 'x'));
    }
    EXPECT_NE(playing(), "playing");
  }
}

// A RIFF/WAVE image built here: a "fmt " chunk of tag, channels, rate, bits,
// frame and byte rate, then a data chunk of data_bytes zeros (before the fmt
// chunk when data_first); a 3-byte LIST chunk and its pad byte go first.
std::string wave_of(int tag, int channels, uint32_t rate, int bits, int frame, uint32_t byte_rate, uint32_t data_bytes,
                    bool data_first = false) {
  auto u16 = [](uint32_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; };
  auto u32 = [&](uint32_t v) { return u16(v) + u16(v >> 16); };
  const std::string format =
      "fmt " + u32(16) + u16(tag) + u16(channels) + u32(rate) + u32(byte_rate) + u16(frame) + u16(bits);
  const std::string data = "data" + u32(data_bytes) + std::string(data_bytes, '\0');
  const std::string body =
      "WAVE" + ("LIST" + u32(3) + std::string("abc\0", 4)) + (data_first ? data + format : format + data);
  return "RIFF" + u32(static_cast<uint32_t>(body.size())) + body;
}

// Both players take exactly the RIFF/WAVE images with PCM samples: the
// headless one here, the desktop one in the desktop tests, through the same
// check.
TEST(Sound, OnlyPcmWaveImagesPlay) {
  const struct {
    const char* name;
    std::string image;
    long long ms;
  } cases[] = {
      {"pcm 16 bits", fixture_sound(1), 500},
      {"pcm 8 bits", sox_sound("-e unsigned -b 8", "wav"), 200},
      {"pcm built here", wave_of(1, 2, 8000, 16, 4, 32000, 3200), 100},
      {"data chunk cut by the image's end", wave_of(1, 2, 8000, 16, 4, 32000, 3200).substr(0, 56 + 1920), 60},
      {"flac", sox_sound("", "flac"), -1},
      {"float samples", sox_sound("-e floating-point -b 32", "wav"), -1},
      {"ima adpcm", sox_sound("-e ima-adpcm", "wav"), -1},
      {"a-law", sox_sound("-e a-law", "wav"), -1},
      {"format tag 3 built here", wave_of(3, 1, 8000, 32, 4, 32000, 400), -1},
      {"12 bits", wave_of(1, 1, 8000, 12, 2, 16000, 400), -1},
      {"no channels", wave_of(1, 0, 8000, 16, 0, 0, 400), -1},
      {"frame not channels x bits", wave_of(1, 2, 8000, 16, 2, 16000, 400), -1},
      {"byte rate not rate x frame", wave_of(1, 1, 8000, 16, 2, 8000, 400), -1},
      {"data before fmt", wave_of(1, 1, 8000, 16, 2, 16000, 400, true), -1},
      {"data shorter than a frame", wave_of(1, 2, 8000, 16, 4, 32000, 3), -1},
      {"no data chunk", wave_of(1, 1, 8000, 16, 2, 16000, 400).substr(0, 12 + 12 + 24), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.image.empty());
    const uint8_t* image = reinterpret_cast<const uint8_t*>(c.image.data());
    EXPECT_EQ(pcm_wave_ms(image, c.image.size()), c.ms);
    EXPECT_EQ(is_pcm_wave(image, c.image.size()), c.ms >= 0 ? 1 : 0);
    EXPECT_EQ(plat_play_sound(image, c.image.size()), c.ms >= 0 ? 1 : 0);
    plat_stop_sound();
  }
}

}  // namespace
