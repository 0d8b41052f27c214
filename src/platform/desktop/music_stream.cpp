// The music piece, decoded ahead of the sound device, on libmpg123.
//
// Two threads share the state below, and a third decodes. The game's thread
// opens, plays and closes pieces; the device's thread runs the mixer's hook,
// which hands out the music: from the piece's feed, which a thread of its
// own decodes ahead, or decoding the piece itself when no thread could be
// started. The lock guards the playing piece and the buffer; a piece is
// opened, and freed, by the game's thread outside it. The hook never waits
// for the feed's thread: it takes what has been decoded.
#include "platform/desktop/music_stream.h"

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/desktop/music_decoder.h"
#include "platform/desktop/music_feed.h"

bool music_decode_in_hook = false;

namespace {

struct Piece {
  MusicDecoder* stream;  // decoded in the hook, when the piece has no feed
  MusicFeed* feed;       // the piece's feed, or null
  bool kept;             // the feed is one started before this open
  bool finished;         // everything has gone into the buffer
};

// The samples decoded ahead: a ring of bytes in the device's format.
struct Ring {
  std::vector<uint8_t> bytes;
  size_t start = 0, used = 0;

  size_t room() const { return bytes.size() - used; }
  void push(const uint8_t* data, size_t n) {
    for (size_t done = 0; done < n;) {
      const size_t at = (start + used) % bytes.size();
      const size_t run = std::min(n - done, bytes.size() - at);
      std::memcpy(bytes.data() + at, data + done, run);
      used += run;
      done += run;
    }
  }
  size_t pop(uint8_t* out, size_t n) {
    n = std::min(n, used);
    for (size_t done = 0; done < n;) {
      const size_t run = std::min(n - done, bytes.size() - start);
      std::memcpy(out + done, bytes.data() + start, run);
      start = (start + run) % bytes.size();
      used -= run;
      done += run;
    }
    return n;
  }
  void clear() { start = used = 0; }
};

// The device's format.
MusicFormat device;
size_t lead_bytes;
void (*piece_ended)();

std::mutex lock;
// Never destroyed: the device's thread may still take music from it while
// the process exits.
Ring& ahead = *new Ring;
Piece* open_piece;  // the game's thread's
Piece* sounding;    // the hook's: open_piece once it plays, else null
std::atomic<bool> playing;
// The music's volume, 0 to SDL_MIX_MAXVOLUME.
std::atomic<int> music_volume{SDL_MIX_MAXVOLUME};
// The feed of the piece last opened, kept for when it is opened again.
// Not freed at exit either, for the same reason; only its thread stops.
MusicFeed* kept;
// The kept feed's pass has been taken to its end: the next open of the
// same file plays the pass after it, whose start is decoded already.
bool kept_at_pass_end;

void mark_finished(Piece* p) {
  p->finished = true;
  playing = false;
  if (piece_ended) piece_ended();
}

// Decodes a block into the buffer, up to `room` bytes.
void decode_some(Piece* p, size_t room) {
  uint8_t block[music_decode_block];
  bool done = false;
  ahead.push(block, music_decoder_read(p->stream, device, block, room, &done));
  if (done) mark_finished(p);
}

// Takes decoded samples from the feed into the buffer, up to `room` bytes;
// false when the feed has no more yet.
bool take_fed(Piece* p, size_t room) {
  bool ended = false;
  const size_t n = music_feed_take(p->feed, room, &ended, [](const uint8_t* d, size_t k) { ahead.push(d, k); });
  if (ended) {
    kept_at_pass_end = true;
    mark_finished(p);
  }
  return n > 0;
}

void free_piece(Piece* p) {
  if (!p) return;
  if (!p->feed) music_decoder_free(p->stream);
  delete p;
}

void drop_kept() {
  music_feed_free(kept);
  kept = nullptr;
}

void halt_kept() {
  if (kept) music_feed_halt(kept);
}

// A second of samples decoded ahead; twice the lead at once at an open, so
// that the hook has what it keeps ahead at the first period, whenever the
// thread gets to run.
size_t feed_room() { return static_cast<size_t>(device.rate) * device.frame_bytes; }
size_t feed_first() { return 2 * lead_bytes; }

}  // namespace

void music_stream_start(int rate, uint16_t format, int channels, void (*ended)()) {
  static const bool halts_at_exit = std::atexit(halt_kept) == 0;
  (void)halts_at_exit;
  music_stream_close();
  drop_kept();
  std::lock_guard<std::mutex> guard(lock);
  mpg123_init();
  device = {rate, format, channels, static_cast<size_t>(channels) * SDL_AUDIO_BITSIZE(format) / 8};
  lead_bytes = static_cast<size_t>(rate / 5) * device.frame_bytes;
  piece_ended = ended;
  // The lead, and room for the largest period a device asks for.
  ahead.bytes.assign(lead_bytes + 16384 * device.frame_bytes, 0);
  ahead.clear();
}

bool music_stream_open(const char* file) {
  music_stream_close();
  if (device.frame_bytes == 0) return false;
  if (kept && music_feed_is_of(kept, file)) {
    // Right behind the pass heard to its end; else from the start again.
    if (kept_at_pass_end) music_feed_next_pass(kept);
    if (kept_at_pass_end || music_feed_restart(kept, feed_first())) {
      kept_at_pass_end = false;
      open_piece = new Piece{nullptr, kept, true, false};
      return true;
    }
  }
  drop_kept();
  kept_at_pass_end = false;
  if (!music_decode_in_hook) {
    kept = music_feed_start(file, device, feed_room(), feed_first());
    if (kept) {
      open_piece = new Piece{nullptr, kept, false, false};
      return true;
    }
  }
  MusicDecoder* d = music_decoder_open(file, device);
  if (!d) return false;
  open_piece = new Piece{d, nullptr, false, false};
  return true;
}

void music_stream_play() {
  Piece* const p = open_piece;
  if (!p) return;
  bool again;
  {
    std::lock_guard<std::mutex> guard(lock);
    again = sounding == p;
    if (again) {
      // Again from the beginning: what is left of it is not heard, and the
      // hook leaves the piece alone while its start is decoded again.
      if (!p->finished) ahead.clear();
      sounding = nullptr;
    }
  }
  // Outside the lock, so that the device's thread never waits for the
  // decoding.
  if (again && p->stream) music_decoder_rewind(p->stream);
  if (again && p->feed && !music_feed_restart(p->feed, feed_first())) {
    // No thread: the hook decodes it from here on.
    p->stream = p->feed->decoder;
    music_decoder_rewind(p->stream);
  }
  std::lock_guard<std::mutex> guard(lock);
  if (again) {
    kept_at_pass_end = false;
    p->finished = false;
  }
  sounding = p;
  playing = true;
}

bool music_stream_playing() { return playing; }

MusicSource music_stream_source() {
  std::lock_guard<std::mutex> guard(lock);
  const Piece* p = open_piece;
  if (!p) return MusicSource::none;
  if (p->stream) return MusicSource::streamed;
  return p->kept ? MusicSource::kept : MusicSource::fed;
}

size_t music_stream_ready() {
  std::lock_guard<std::mutex> guard(lock);
  if (!open_piece || !open_piece->feed || open_piece->stream) return SIZE_MAX;
  return music_feed_ready(open_piece->feed);
}

void music_stream_close() {
  Piece* gone = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (sounding && !sounding->finished) ahead.clear();
    if (open_piece && open_piece->feed && !open_piece->finished) kept_at_pass_end = false;
    sounding = nullptr;
    playing = false;
    gone = open_piece;
    open_piece = nullptr;
  }
  free_piece(gone);
}

void music_stream_fill(void*, uint8_t* stream, int bytes) {
  std::lock_guard<std::mutex> guard(lock);
  const size_t want = static_cast<size_t>(bytes) + lead_bytes;
  // A bounded number of blocks: a decoder that gives nothing cannot hold
  // the device's thread.
  for (int block = 0;
       block < 64 && sounding && !sounding->finished && ahead.used < want && ahead.room() >= device.frame_bytes;
       ++block) {
    const size_t room = std::min(want - ahead.used, ahead.room());
    if (sounding->stream) decode_some(sounding, room);
    else if (!take_fed(sounding, room)) break;
  }
  const size_t given = ahead.pop(stream, static_cast<size_t>(bytes));
  std::memset(stream + given, 0, static_cast<size_t>(bytes) - given);
  // The volume, as the mixer applies its own: SDL's mix at that volume
  // over silence.
  const int volume = music_volume.load();
  if (volume >= SDL_MIX_MAXVOLUME || given == 0) return;
  static std::vector<uint8_t> full;
  full.assign(stream, stream + given);
  std::memset(stream, 0, given);
  if (volume > 0) SDL_MixAudioFormat(stream, full.data(), device.format, static_cast<Uint32>(given), volume);
}

void music_stream_set_volume(int volume) { music_volume = volume; }
