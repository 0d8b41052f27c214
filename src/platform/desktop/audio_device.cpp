// Desktop music device and sound player on SDL2_mixer.
//
// The audio device is opened on first use. When it cannot be opened (no
// sound server, no card) the device says so in one line on stderr and falls
// back to SDL's dummy driver, so the game runs on silently: pieces still take their time, sounds still replace
// each other. The music comes from the music stream through the mixer's
// music hook, the sounds play on one channel, so that a new sound stops the
// one playing. When a piece has been decoded to its end the stream posts an
// event to the window system's queue, which ends the message loop's wait.
#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/common/media_device.h"
#include "platform/desktop/music_stream.h"
#include "platform/desktop/sound_channel.h"
#include "platform/platform.h"

namespace {

bool audio_tried;
bool audio_ready;

void piece_decoded() {
  // Called on the device's thread: the event queue is safe to post to.
  SDL_Event e{};
  e.type = SDL_USEREVENT;
  SDL_PushEvent(&e);
}

bool open_audio() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}

// open_audio with stderr on /dev/null: the sound libraries SDL tries (ALSA's
// above all) print their own errors for every device that is not there. The
// device is opened before the mixer's thread runs, at the first piece or
// sound, so nothing else of the game's is silenced meanwhile.
bool open_audio_quietly() {
  std::fflush(stderr);
  const int saved = ::dup(2);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved >= 0 && null >= 0) ::dup2(null, 2);
  const bool opened = open_audio();
  if (saved >= 0) {
    ::dup2(saved, 2);
    ::close(saved);
  }
  if (null >= 0) ::close(null);
  return opened;
}

}  // namespace

bool desktop_audio_ready() {
  if (audio_tried) return audio_ready;
  audio_tried = true;
  audio_ready = open_audio_quietly();
  if (!audio_ready) {
    const std::string why = SDL_GetError();
    std::fprintf(stderr, "velmora: no sound device (%s): the game plays on without sound\n", why.c_str());
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    audio_ready = open_audio_quietly();
  }
  if (audio_ready) {
    sound_channel_open();
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    music_stream_start(rate, format, channels, piece_decoded);
    Mix_HookMusic(music_stream_fill, nullptr);
  }
  return audio_ready;
}

namespace {

int open_piece(const char* file) {
  if (!desktop_audio_ready()) return media_bad_file;
  return music_stream_open(file) ? media_ok : media_bad_file;
}

int play_piece() {
  music_stream_play();
  return media_ok;
}

int piece_is_playing() { return music_stream_playing() ? 1 : 0; }

const MediaBackend mixer_device = {open_piece, play_piece, piece_is_playing, music_stream_close};

}  // namespace

int plat_media_command(const char* command, char* reply, size_t reply_size, WindowHandle) {
  return media_device_command(mixer_device, command, reply, reply_size);
}

// The music through the stream's own volume (the mixer's music volume does
// not reach a hook), the sounds through their channel's.
void plat_set_volumes(int music, int sound) {
  const auto scaled = [](int v, int top) { return (v < 0 ? 0 : v > 100 ? 100 : v) * top / 100; };
  music_stream_set_volume(scaled(music, SDL_MIX_MAXVOLUME));
  sound_channel_set_volume(sound);
}
