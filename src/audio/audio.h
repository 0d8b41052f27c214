// Background music and sound effects.
#pragma once

#include <cstddef>
#include <cstdint>

#include "language/language.h"

extern int requested_bgm;
extern char mci_open_command[256];
extern uint8_t* music_buffer;
extern uint8_t* sound_buffer;

void play_music_entry(int slot);
void play_sound_entry(int slot);
void resume_music();
void play_sound_by_key(int key);
void music_keep_alive();
// 1 when the keep-alive that ran since the last call changed nothing that
// the next one, as long as the piece plays on, would change: it found the
// piece playing, or failed to start it again as the one before it failed.
// Each call takes the answer back: 0 until the next keep-alive.
int take_music_settled();
void close_music_device();
void release_music_buffer();

// The music off: the device closed, and the first entry of the music
// archive played in its place, as BGM_STOP does.
void stop_music();

// 0 while the window has no focus (or is minimised), as its messages say.
extern int window_focused;
// The mixer's volumes as the preferences want them: their own, or none at
// all while the window has no focus and mute_unfocused is on.
void apply_volumes();

void cmd_bgm_play(const Args& args);
void cmd_bgm_stop(const Args& args);
void cmd_wav_play(const Args& args);
