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
// Pieces are decoded with their encoder's delay and padding taken off, in
// the device's format: a piece at the device's own rate and in stereo or
// mono is not converted again.
#pragma once

#include <cstdint>

// Takes the format the device opened with; `ended` is called on the
// device's thread when a piece has been decoded to its end.
void music_stream_start(int rate, uint16_t format, int channels, void (*ended)());
// Opens a piece without playing it; false when it holds no audio the
// decoder can play.
bool music_stream_open(const char* file);
// Plays the open piece from its beginning: at once if it is the piece that
// sounds, else behind what is left of the piece before it.
void music_stream_play();
// True from the play until the piece has been decoded to its end.
bool music_stream_playing();
// Closes the open piece.
void music_stream_close();
// The mixer's music hook: the next `bytes` of the music.
void music_stream_fill(void* unused, uint8_t* stream, int bytes);
