// A music piece's decoder: libmpg123 reading the file, and SDL's converter
// for a piece whose output is not in the device's format.
//
// Pieces are decoded with their encoder's delay and padding taken off, in
// the device's format: a piece at the device's own rate and in stereo or
// mono is not converted again. The same decoder serves the mixer's hook,
// which decodes a piece as it plays when no thread can, and the thread that
// decodes a piece ahead of the hook; both take the same blocks from it, so
// both give the same samples.
#pragma once

#include <SDL.h>
#include <mpg123.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct MusicFormat {
  int rate;
  uint16_t format;  // SDL's
  int channels;
  size_t frame_bytes;
};

struct MusicDecoder {
  mpg123_handle* decoder;
  FILE* file;                // the decoder reads it; closed after the decoder is gone
  SDL_AudioStream* convert;  // null when the decoder's output is the device's format
  long rate;                 // of the decoder's output
  bool decoded;              // the decoder has reached the end
};

// The most a decoder gives at a time; the buffer given to
// music_decoder_read holds this much.
constexpr size_t music_decode_block = 16384;

// Null when the file holds no audio the decoder can play.
MusicDecoder* music_decoder_open(const char* file, const MusicFormat& device);
// The same on an MP3 held in memory, which must outlive the decoder.
MusicDecoder* music_decoder_open_memory(const uint8_t* bytes, size_t size, const MusicFormat& device);
// The same on an open stream, which the decoder then owns (closed also when
// the open fails).
MusicDecoder* music_decoder_open_stream(FILE* file, const MusicFormat& device);
void music_decoder_free(MusicDecoder* d);
// The decoded piece's bytes in the device's format, as the decoder judges
// them before decoding (exact when the encoder's tag gives the length);
// 0 when it cannot tell.
size_t music_decoder_estimate(MusicDecoder* d, const MusicFormat& device);
// Decodes up to `room` bytes (no more than music_decode_block) into `out`,
// which holds music_decode_block; *done once everything has been given.
size_t music_decoder_read(MusicDecoder* d, const MusicFormat& device, uint8_t* out, size_t room, bool* done);
// Back to the beginning of the piece.
void music_decoder_rewind(MusicDecoder* d);
