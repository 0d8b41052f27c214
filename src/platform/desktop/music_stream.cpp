// The music piece, decoded ahead of the sound device, on libmpg123.
//
// Two threads share the state below. The game's thread opens, plays and
// closes pieces; the device's thread runs the mixer's hook, which hands out
// the music: from the piece's recording when it has one, else decoding it
// as it goes. The lock guards the playing piece and the buffer; a piece is
// opened, and freed, by the game's thread outside it. The hook never waits
// for a recording's thread: it takes what has been recorded.
#include "platform/desktop/music_stream.h"

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/desktop/music_decoder.h"
#include "platform/desktop/music_recording.h"

size_t music_record_budget = size_t{32} << 20;

namespace {

struct Piece {
  MusicDecoder* stream;  // decoded in the hook; null while the recording plays
  MusicRecording* rec;   // the piece's recording, or null: then it owns `stream`
  size_t taken;          // of the recording's bytes
  bool kept;             // the recording is one made before this open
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
// The recording of the piece last opened, kept for when it is opened again.
// Not freed at exit either, for the same reason; only its thread stops.
MusicRecording* kept;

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

// Takes recorded samples into the buffer, up to `room` bytes; false when
// the recording has no more yet. A recording that stopped short hands its
// decoder on to the hook once its samples are taken.
bool take_recorded(Piece* p, size_t room) {
  size_t available = 0;
  RecordingState state = RecordingState::decoding;
  const uint8_t* samples = music_recording_samples(p->rec, p->taken, &available, &state);
  const size_t n = std::min(available, room);
  ahead.push(samples, n);
  p->taken += n;
  if (n < available) return true;
  if (state == RecordingState::complete) mark_finished(p);
  if (state == RecordingState::stopped_short) p->stream = p->rec->decoder;
  return n > 0 || state != RecordingState::decoding;
}

void free_piece(Piece* p) {
  if (!p) return;
  if (!p->rec) music_decoder_free(p->stream);
  delete p;
}

void drop_kept() {
  music_recording_free(kept);
  kept = nullptr;
}

void halt_kept() {
  if (kept) music_recording_halt(kept);
}

// What the recording of a piece estimated at `estimate` bytes has room for:
// somewhat more, and at least a block beyond it.
size_t recording_room(size_t estimate) {
  return estimate + estimate / 16 + static_cast<size_t>(device.rate) * device.frame_bytes + music_decode_block;
}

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
  if (kept && music_recording_is_of(kept, file)) {
    open_piece = new Piece{nullptr, kept, 0, true, false};
    return true;
  }
  drop_kept();
  MusicDecoder* d = music_decoder_open(file, device);
  if (!d) return false;
  const size_t estimate = music_decoder_estimate(d, device);
  if (estimate > 0 && estimate <= music_record_budget) {
    // Twice the lead at once: the hook has what it keeps ahead at the first
    // period, whenever the thread gets to run.
    kept = music_recording_start(file, d, device, recording_room(estimate), 2 * lead_bytes);
    if (kept) {
      open_piece = new Piece{nullptr, kept, 0, false, false};
      return true;
    }
  }
  open_piece = new Piece{d, nullptr, 0, false, false};
  return true;
}

void music_stream_play() {
  if (!open_piece) return;
  std::lock_guard<std::mutex> guard(lock);
  if (sounding == open_piece) {
    // Again from the beginning: what is left of it is not heard. A piece
    // decoded in the hook goes back to its start (one whose recording
    // stopped short is then decoded whole).
    if (!open_piece->finished) ahead.clear();
    if (open_piece->stream) music_decoder_rewind(open_piece->stream);
    open_piece->taken = 0;
    open_piece->finished = false;
  }
  sounding = open_piece;
  playing = true;
}

bool music_stream_playing() { return playing; }

MusicSource music_stream_source() {
  std::lock_guard<std::mutex> guard(lock);
  const Piece* p = open_piece;
  if (!p) return MusicSource::none;
  if (!p->rec || p->stream || p->rec->state.load() == RecordingState::stopped_short) return MusicSource::streamed;
  if (p->kept) return MusicSource::kept;
  return p->rec->state.load() == RecordingState::complete ? MusicSource::recorded : MusicSource::recording;
}

void music_stream_close() {
  Piece* gone = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (sounding && !sounding->finished) ahead.clear();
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
    else if (!take_recorded(sounding, room)) break;
  }
  const size_t given = ahead.pop(stream, static_cast<size_t>(bytes));
  std::memset(stream + given, 0, static_cast<size_t>(bytes) - given);
}
