// The music piece, decoded ahead of the sound device, on libmpg123.
//
// Two threads share the state below. The game's thread opens, plays and
// closes pieces; the device's thread runs the mixer's hook, which decodes
// and hands out the music. The lock guards the playing piece and the
// buffer; a piece is opened, and freed, by the game's thread outside it.
#include "platform/desktop/music_stream.h"

#include <SDL.h>
#include <mpg123.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct Piece {
  mpg123_handle* decoder;
  FILE* file;                // the decoder reads it; closed after the decoder is gone
  SDL_AudioStream* convert;  // null when the decoder's output is the device's format
  long rate;                 // of the decoder's output
  bool decoded;              // the decoder has reached the end
  bool finished;             // and everything it gave has gone into the buffer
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
int device_rate;
uint16_t device_format;
int device_channels;
size_t frame_bytes;
size_t lead_bytes;
void (*piece_ended)();

std::mutex lock;
// Never destroyed: the device's thread may still take music from it while
// the process exits.
Ring& ahead = *new Ring;
Piece* open_piece;  // the game's thread's
Piece* sounding;    // the hook's: open_piece once it plays, else null
std::atomic<bool> playing;

constexpr size_t decode_block = 16384;

// The decoder's output: 16-bit stereo at the piece's own rate. A mono piece
// comes out on both channels.
bool make_converter(Piece* p) {
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_getformat(p->decoder, &rate, &channels, &encoding) != MPG123_OK) return false;
  if (p->convert && rate == p->rate) return true;
  SDL_FreeAudioStream(p->convert);
  p->convert = nullptr;
  p->rate = rate;
  if (rate == device_rate && device_channels == 2 && device_format == AUDIO_S16SYS) return true;
  p->convert = SDL_NewAudioStream(AUDIO_S16SYS, 2, static_cast<int>(rate), device_format,
                                  static_cast<Uint8>(device_channels), device_rate);
  return p->convert != nullptr;
}

// The decoder reads the file through a buffer of stdio's: by itself it
// would make one read a frame.
mpg123_ssize_t read_file(void* file, void* out, size_t size) {
  const size_t got = std::fread(out, 1, size, static_cast<FILE*>(file));
  return got == 0 && std::ferror(static_cast<FILE*>(file)) ? -1 : static_cast<mpg123_ssize_t>(got);
}

off_t seek_file(void* file, off_t offset, int whence) {
  if (fseeko(static_cast<FILE*>(file), offset, whence) != 0) return -1;
  return ftello(static_cast<FILE*>(file));
}

void free_piece(Piece* p) {
  if (!p) return;
  SDL_FreeAudioStream(p->convert);
  mpg123_delete(p->decoder);
  if (p->file) std::fclose(p->file);
  delete p;
}

void mark_finished(Piece* p) {
  p->finished = true;
  playing = false;
  if (piece_ended) piece_ended();
}

// Reads the next block from the decoder; sets decoded at the end (or at an
// error). Returns the bytes read.
size_t read_block(Piece* p, uint8_t* block, size_t size) {
  size_t got = 0;
  const int result = mpg123_read(p->decoder, block, size, &got);
  if (result == MPG123_NEW_FORMAT && !make_converter(p)) p->decoded = true;
  if (result != MPG123_OK && result != MPG123_NEW_FORMAT) p->decoded = true;
  return got;
}

// Decodes into the buffer, up to `room` bytes, one block at a time.
void decode_some(Piece* p, size_t room) {
  uint8_t block[decode_block];
  const size_t want = std::min(room, sizeof block) / frame_bytes * frame_bytes;
  if (want == 0) return;
  if (!p->convert) {
    ahead.push(block, read_block(p, block, want));
    if (p->decoded) mark_finished(p);
    return;
  }
  if (!p->decoded && SDL_AudioStreamAvailable(p->convert) < static_cast<int>(want)) {
    const size_t got = read_block(p, block, sizeof block);
    if (got > 0 && p->convert) SDL_AudioStreamPut(p->convert, block, static_cast<int>(got));
    if (p->decoded && p->convert) SDL_AudioStreamFlush(p->convert);
  }
  const int out = p->convert ? SDL_AudioStreamGet(p->convert, block, static_cast<int>(want)) : 0;
  if (out > 0) ahead.push(block, static_cast<size_t>(out));
  if (p->decoded && (!p->convert || SDL_AudioStreamAvailable(p->convert) == 0)) mark_finished(p);
}

}  // namespace

void music_stream_start(int rate, uint16_t format, int channels, void (*ended)()) {
  std::lock_guard<std::mutex> guard(lock);
  mpg123_init();
  device_rate = rate;
  device_format = format;
  device_channels = channels;
  frame_bytes = static_cast<size_t>(channels) * SDL_AUDIO_BITSIZE(format) / 8;
  lead_bytes = static_cast<size_t>(rate / 5) * frame_bytes;
  piece_ended = ended;
  // The lead, and room for the largest period a device asks for.
  ahead.bytes.assign(lead_bytes + 16384 * frame_bytes, 0);
  ahead.clear();
}

bool music_stream_open(const char* file) {
  music_stream_close();
  if (frame_bytes == 0) return false;
  mpg123_handle* decoder = mpg123_new(nullptr, nullptr);
  if (!decoder) return false;
  Piece* p = new Piece{decoder, nullptr, nullptr, 0, false, false};
  mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
  mpg123_format_none(decoder);
  const long* rates = nullptr;
  size_t count = 0;
  mpg123_rates(&rates, &count);
  for (size_t i = 0; i < count; ++i) mpg123_format(decoder, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
  FILE* f = std::fopen(file, "rbe");
  if (!f) {
    free_piece(p);
    return false;
  }
  std::setvbuf(f, nullptr, _IOFBF, 65536);
  p->file = f;
  if (mpg123_replace_reader_handle(decoder, read_file, seek_file, nullptr) != MPG123_OK) {
    free_piece(p);
    return false;
  }
  if (mpg123_open_handle(decoder, f) != MPG123_OK || !make_converter(p)) {
    free_piece(p);
    return false;
  }
  open_piece = p;
  return true;
}

void music_stream_play() {
  if (!open_piece) return;
  std::lock_guard<std::mutex> guard(lock);
  if (sounding == open_piece) {
    // Again from the beginning: what is left of it is not heard.
    if (!open_piece->finished) ahead.clear();
    mpg123_seek(open_piece->decoder, 0, SEEK_SET);
    if (open_piece->convert) SDL_AudioStreamClear(open_piece->convert);
    open_piece->decoded = open_piece->finished = false;
  }
  sounding = open_piece;
  playing = true;
}

bool music_stream_playing() { return playing; }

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
  for (int block = 0; block < 64 && sounding && !sounding->finished && ahead.used < want && ahead.room() >= frame_bytes;
       ++block)
    decode_some(sounding, std::min(want - ahead.used, ahead.room()));
  const size_t given = ahead.pop(stream, static_cast<size_t>(bytes));
  std::memset(stream + given, 0, static_cast<size_t>(bytes) - given);
}
