// A music piece's decoder on libmpg123 and SDL's audio converter.
#include "platform/desktop/music_decoder.h"

#include <SDL.h>

#include <algorithm>

namespace {

// The decoder's output: 16-bit stereo at the piece's own rate. A mono piece
// comes out on both channels.
bool make_converter(MusicDecoder* d, const MusicFormat& device) {
  long rate = 0;
  int channels = 0, encoding = 0;
  // While opening, this reads as far as the first frame, so input without one fails here.
  if (mpg123_getformat(d->decoder, &rate, &channels, &encoding) != MPG123_OK) return false;
  // At an unchanged rate the converter stays, with the samples it still holds.
  if (d->convert && rate == d->rate) return true;
  SDL_FreeAudioStream(d->convert);
  d->convert = nullptr;
  d->rate = rate;
  // A 44100 Hz piece on a 44100 Hz, 16-bit stereo device needs no converter; on a 48000 Hz one it
  // does.
  if (rate == device.rate && device.channels == 2 && device.format == AUDIO_S16SYS) return true;
  d->convert = SDL_NewAudioStream(AUDIO_S16SYS, 2, static_cast<int>(rate), device.format,
                                  static_cast<Uint8>(device.channels), device.rate);
  return d->convert != nullptr;
}

// The decoder reads the file through a buffer of stdio's: by itself it
// would make one read a frame.
mpg123_ssize_t read_file(void* file, void* out, size_t size) {
  const size_t got = std::fread(out, 1, size, static_cast<FILE*>(file));
  // Bytes read before an error are still handed over; -1 goes out once a read brings none.
  return got == 0 && std::ferror(static_cast<FILE*>(file)) ? -1 : static_cast<mpg123_ssize_t>(got);
}

// libmpg123 expects the new position back, as lseek gives it, where fseeko gives only 0.
off_t seek_file(void* file, off_t offset, int whence) {
  if (fseeko(static_cast<FILE*>(file), offset, whence) != 0) return -1;
  return ftello(static_cast<FILE*>(file));
}

// Reads the next block from the decoder; sets decoded at the end (or at an
// error). Returns the bytes read.
size_t read_block(MusicDecoder* d, const MusicFormat& device, uint8_t* block, size_t size) {
  size_t got = 0;
  const int result = mpg123_read(d->decoder, block, size, &got);
  // A new format is no end in itself: decoding goes on once a converter suits the new rate.
  if (result == MPG123_NEW_FORMAT && !make_converter(d, device)) d->decoded = true;
  if (result != MPG123_OK && result != MPG123_NEW_FORMAT) d->decoded = true;
  return got;
}

}  // namespace

MusicDecoder* music_decoder_open(const char* file, const MusicFormat& device) {
  FILE* f = std::fopen(file, "rbe");
  if (!f) return nullptr;
  // Must precede the first read of the stream.
  std::setvbuf(f, nullptr, _IOFBF, 65536);
  return music_decoder_open_stream(f, device);
}

MusicDecoder* music_decoder_open_memory(const uint8_t* bytes, size_t size, const MusicFormat& device) {
  if (size == 0) return nullptr;
  // The cast is harmless, as the stream is opened for reading only.
  FILE* f = fmemopen(const_cast<uint8_t*>(bytes), size, "rb");
  return f ? music_decoder_open_stream(f, device) : nullptr;
}

MusicDecoder* music_decoder_open_stream(FILE* file, const MusicFormat& device) {
  mpg123_handle* decoder = mpg123_new(nullptr, nullptr);
  if (!decoder) {
    std::fclose(file);
    return nullptr;
  }
  MusicDecoder* d = new MusicDecoder{decoder, file, nullptr, 0, false};
  mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
  // Every default format is cleared, then only 16-bit stereo allowed at each rate, because
  // make_converter takes that as the converter's input without checking.
  mpg123_format_none(decoder);
  const long* rates = nullptr;
  size_t count = 0;
  mpg123_rates(&rates, &count);
  for (size_t i = 0; i < count; ++i) mpg123_format(decoder, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
  // The null cleanup callback leaves closing the file to music_decoder_free. make_converter comes
  // last, since the format is known only from the opened stream.
  if (mpg123_replace_reader_handle(decoder, read_file, seek_file, nullptr) != MPG123_OK ||
      mpg123_open_handle(decoder, d->file) != MPG123_OK || !make_converter(d, device)) {
    music_decoder_free(d);
    return nullptr;
  }
  return d;
}

void music_decoder_free(MusicDecoder* d) {
  if (!d) return;
  SDL_FreeAudioStream(d->convert);
  mpg123_delete(d->decoder);
  if (d->file) std::fclose(d->file);
  delete d;
}

size_t music_decoder_estimate(MusicDecoder* d, const MusicFormat& device) {
  const off_t samples = mpg123_length(d->decoder);
  if (samples <= 0 || d->rate <= 0) return 0;
  // 441000 samples at 44100 Hz for a 48000 Hz device make 480001 frames; the extra one covers a
  // fraction cut off.
  const double frames = static_cast<double>(samples) * device.rate / static_cast<double>(d->rate) + 1;
  const double bytes = frames * static_cast<double>(device.frame_bytes);
  return bytes < 1e15 ? static_cast<size_t>(bytes) : size_t{1} << 50;
}

size_t music_decoder_read(MusicDecoder* d, const MusicFormat& device, uint8_t* out, size_t room, bool* done) {
  // Whole frames only: with 4-byte frames, a room of 10001 gives 10000, and a room of 3 gives
  // nothing, with *done false.
  const size_t want = std::min(room, music_decode_block) / device.frame_bytes * device.frame_bytes;
  *done = false;
  if (want == 0) return 0;
  if (!d->convert) {
    const size_t got = read_block(d, device, out, want);
    *done = d->decoded;
    return got;
  }
  // At most one block is decoded per call, so a call may return 0 before the end; only *done tells
  // the end.
  if (!d->decoded && SDL_AudioStreamAvailable(d->convert) < static_cast<int>(want)) {
    // `out` serves as scratch for a full block here, however small `room` is, and the converted
    // samples then overwrite it.
    const size_t got = read_block(d, device, out, music_decode_block);
    if (got > 0 && d->convert) SDL_AudioStreamPut(d->convert, out, static_cast<int>(got));
    // The flush releases the tail the converter holds back while waiting for more input.
    if (d->decoded && d->convert) SDL_AudioStreamFlush(d->convert);
  }
  const int given = d->convert ? SDL_AudioStreamGet(d->convert, out, static_cast<int>(want)) : 0;
  *done = d->decoded && (!d->convert || SDL_AudioStreamAvailable(d->convert) == 0);
  return given > 0 ? static_cast<size_t>(given) : 0;
}

void music_decoder_rewind(MusicDecoder* d) {
  mpg123_seek(d->decoder, 0, SEEK_SET);
  // Samples left from the old position would otherwise play before the beginning.
  if (d->convert) SDL_AudioStreamClear(d->convert);
  d->decoded = false;
}
