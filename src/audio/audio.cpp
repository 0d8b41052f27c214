// Background music and sound effects.
#include "audio/audio.h"

#include "script/script.h"

int requested_bgm;
char mci_open_command[256];
uint8_t* music_buffer;
uint8_t* sound_buffer;

void play_music_entry(int) {}
void play_sound_entry(int) {}
void resume_music() {}
void play_sound_by_key(int) {}
void music_keep_alive() {}
void close_music_device() {}
void release_music_buffer() {}

void cmd_bgm_play() { read_int_arg(); }
void cmd_bgm_stop() {}
void cmd_wav_play() { read_int_arg(); }
