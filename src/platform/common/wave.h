// The WAVE images a sound entry may hold: RIFF/WAVE with PCM samples. Both
// sound players accept exactly these, so a replay and the game agree.
#pragma once

#include <cstddef>
#include <cstdint>

// The length in milliseconds (rounded up) of the samples of a RIFF/WAVE
// image whose first "fmt " chunk is PCM (format tag 1) with 1 to 255
// channels, 8, 16, 24 or 32 bits, a frame of channels x bits / 8 bytes and a
// byte rate of rate x frame, followed by a "data" chunk holding at least one
// frame; -1 for any other image. A data chunk that runs past the image counts
// as far as the image reaches.
long long pcm_wave_ms(const uint8_t* image, size_t size);

// 1 when pcm_wave_ms finds the image playable, else 0.
int is_pcm_wave(const uint8_t* image, size_t size);
