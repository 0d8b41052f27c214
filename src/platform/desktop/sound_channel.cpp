// The sound player on SDL2_mixer: a sound plays on the mixer's one channel,
// so that a new sound stops the one playing. The mixer converts the image
// into a chunk of its own, so the caller's image is not read after
// plat_play_sound returns. Only a PCM WAVE reaches the mixer:
// Mix_LoadWAV_RW would also hand FLAC, Vorbis, Opus and modules to their
// decoders, which the headless player does not read either.
#include "platform/desktop/sound_channel.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/common/wave.h"
#include "platform/platform.h"

namespace {

constexpr int sound_channel = 0;

Mix_Chunk* sound;
bool channel_open;
int sound_volume = MIX_MAX_VOLUME;

void drop_sound() {
  if (!sound) return;
  Mix_HaltChannel(sound_channel);
  Mix_FreeChunk(sound);
  sound = nullptr;
}

}  // namespace

void sound_channel_open() {
  channel_open = true;
  Mix_AllocateChannels(1);
  Mix_Volume(sound_channel, sound_volume);
}

void sound_channel_set_volume(int percent) {
  sound_volume = (percent < 0 ? 0 : percent > 100 ? 100 : percent) * MIX_MAX_VOLUME / 100;
  if (channel_open) Mix_Volume(sound_channel, sound_volume);
}

int plat_play_sound(const uint8_t* image, size_t size) {
  if (!desktop_audio_ready()) return 0;
  drop_sound();
  if (!image || size > 0x7FFFFFFF || !is_pcm_wave(image, size)) return 0;
  sound = Mix_LoadWAV_RW(SDL_RWFromConstMem(image, static_cast<int>(size)), 1);
  if (!sound) return 0;
  if (Mix_PlayChannel(sound_channel, sound, 0) < 0) {
    drop_sound();
    return 0;
  }
  return 1;
}

void plat_stop_sound() { drop_sound(); }
