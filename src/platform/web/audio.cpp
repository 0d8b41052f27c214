// Browser backend: the music device and the sound player on SDL2_mixer,
// which plays through the browser's audio once the player has clicked.
//
// A piece is decoded by the mixer's own MP3 decoder as it plays; its end
// queues an event, which ends the loop's wait as input does. Sounds play on
// one channel, so that a new sound stops the one playing.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <string>

#include "platform/common/media_device.h"
#include "platform/desktop/sound_channel.h"
#include "platform/platform.h"

namespace {

bool audio_tried;
bool audio_ready;
Mix_Music* piece;
bool piece_playing;
int music_volume = MIX_MAX_VOLUME;

void piece_finished() {
  piece_playing = false;
  SDL_Event e{};
  e.type = SDL_USEREVENT;
  SDL_PushEvent(&e);
}

}  // namespace

bool desktop_audio_ready() {
  if (audio_tried) return audio_ready;
  audio_tried = true;
  audio_ready =
      SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 2048) == 0;
  if (!audio_ready) {
    std::fprintf(stderr, "velmora: no sound device (%s): the game plays on without sound\n", SDL_GetError());
    return false;
  }
  sound_channel_open();
  Mix_HookMusicFinished(piece_finished);
  Mix_VolumeMusic(music_volume);
  return true;
}

namespace {

void close_piece() {
  if (!piece) return;
  Mix_HaltMusic();
  Mix_FreeMusic(piece);
  piece = nullptr;
  piece_playing = false;
}

int open_piece(const char* file) {
  if (!desktop_audio_ready()) return media_bad_file;
  close_piece();
  piece = Mix_LoadMUS(file);
  return piece ? media_ok : media_bad_file;
}

int play_piece() {
  if (!piece) return media_bad_file;
  piece_playing = Mix_PlayMusic(piece, 0) == 0;
  return media_ok;
}

int piece_is_playing() { return piece_playing ? 1 : 0; }

const MediaBackend mixer_device = {open_piece, play_piece, piece_is_playing, close_piece};

}  // namespace

int plat_media_command(const char* command, char* reply, size_t reply_size, WindowHandle) {
  return media_device_command(mixer_device, command, reply, reply_size);
}

void plat_set_volumes(int music, int sound) {
  const auto scaled = [](int v, int top) { return (v < 0 ? 0 : v > 100 ? 100 : v) * top / 100; };
  music_volume = scaled(music, MIX_MAX_VOLUME);
  sound_channel_set_volume(sound);
  if (audio_ready) Mix_VolumeMusic(music_volume);
}
