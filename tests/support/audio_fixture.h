// Test support: music and sound files made with sox and lame, and the
// music and sound archives of a fixture game.
#pragma once

#include <string>

class GameFolder;

// The bytes of an MP3 file holding a sine tone; `lame_options` choose the
// encoding (bitrate, VBR, ...).
std::string make_mp3(double seconds, int tone_hz, int sample_rate, int channels,
                     const std::string& lame_options = "-b 128");
// The bytes of a 16-bit mono WAVE file at 22050 Hz holding a sine tone.
std::string make_wav(double seconds, int tone_hz);

// 200 ms of a 1000 Hz tone at 22050 Hz mono, written by sox with its
// encoding options (-e, -b, ...) to a file of the given type (wav, flac).
std::string sox_sound(const std::string& options, const std::string& type);

// The fixture pieces of archive 0, by key, in slot order: key 0 (the piece
// played when music stops) 300 ms of 880 Hz, key 3 1000 ms of 440 Hz, key 7
// 500 ms of 660 Hz; all 44100 Hz stereo.
const std::string& fixture_piece(int key);
// The fixture sounds of archive 1: key 1 500 ms, key 2 200 ms.
const std::string& fixture_sound(int key);
// Writes 00.kvo and 01.kvo with those entries into the game folder.
void write_audio_archives(const GameFolder& game);
