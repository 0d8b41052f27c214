// The music piece, decoded ahead of the sound device.
//
// The mixer's music hook takes the piece from a buffer that the hook keeps
// a fifth of a second ahead of what the device has been given, so a piece
// has been decoded to its end that long before it has been heard to it.
// The piece counts as ended from then on: a restart of the piece lands in
// the buffer right behind its last samples, and a loop has no gap. A piece
// closed before its end falls silent at once; one closed after it still
// sounds what was left of it.
//
// A piece is kept compressed, as the MP3 it was opened from, and decoded
// about a second ahead of the hook by a thread of its own (see
// music_feed.h); the hook takes it from there and never waits for the
// thread. The piece counts as ended once the hook has taken its last
// sample. The feed is kept when the piece is closed: opening the same,
// unchanged file again after its end plays it on from the start that the
// thread has decoded behind the end; opening another piece lets it go.
// When no thread can be started the hook decodes the piece as it plays.
// Both ways give the same samples (see music_decoder.h).
#pragma once

#include <cstddef>
#include <cstdint>

// Every piece decoded in the hook, as when no thread can be started.
extern bool music_decode_in_hook;

// Takes the format the device opened with; `ended` is called on the
// device's thread when a piece has been decoded to its end. Lets go of any
// piece and feed of an earlier format.
void music_stream_start(int rate, uint16_t format, int channels, void (*ended)());
// Opens a piece without playing it; false when it holds no audio the
// decoder can play.
bool music_stream_open(const char* file);
// Plays the open piece from its beginning: at once if it is the piece that
// sounds, else behind what is left of the piece before it.
void music_stream_play();
// True from the play until the piece has been decoded to its end (the hook
// has taken its last sample).
bool music_stream_playing();
// Closes the open piece.
void music_stream_close();
// The music's volume from now on: 0 to SDL_MIX_MAXVOLUME (the full volume
// at first).
void music_stream_set_volume(int volume);
// The mixer's music hook: the next `bytes` of the music, at that volume.
void music_stream_fill(void* unused, uint8_t* stream, int bytes);

// Where the open piece's samples come from: the hook's decoding, a feed
// this open started, or one kept from an earlier open of the file.
enum class MusicSource { none, streamed, fed, kept };
MusicSource music_stream_source();
// The bytes of the open piece decoded ahead of the hook, or SIZE_MAX when
// it is decoded to the end of what the hook plays (or decoded in the hook).
size_t music_stream_ready();
