// Test support: music and sound files made with sox and lame.
#pragma once

#include <string>

// The bytes of an MP3 file holding a sine tone; `lame_options` choose the
// encoding (bitrate, VBR, ...).
std::string make_mp3(double seconds, int tone_hz, int sample_rate, int channels,
                     const std::string& lame_options = "-b 128");
// The bytes of a 16-bit mono WAVE file at 22050 Hz holding a sine tone.
std::string make_wav(double seconds, int tone_hz);
