// Background music and sound effects.
//
// Music entries of archive 0 are copied, a block at a time, to "play.mp3"
// and played by the media device under the alias mp3; the device does not
// loop, so the frame tick's keep-alive starts the piece again whenever it is
// not playing.
// Sound entries of archive 1 are played from memory.
#include "audio/audio.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/state.h"
#include "graphics/archive.h"
#include "graphics/scene.h"
#include "platform/platform.h"
#include "script/script.h"

int requested_bgm;
char mci_open_command[256];
uint8_t* music_buffer;  // the block the current piece went through to its file
uint8_t* sound_buffer;

namespace {

const char music_file[] = "play.mp3";

// What the keep-alive found, for take_music_settled, and how many of its
// restarts in a row have failed. Any other use of the device starts afresh.
bool keep_alive_settled;
int failed_restarts;

int send_media(const char* command) {
  char reply[256];
  return plat_media_command(command, reply, sizeof reply, main_window);
}

int find_slot(int archive, int key) {
  for (int slot = 0; slot < archive_slot_count; ++slot)
    if (archive_keys[archive][slot] == key) return slot;
  return -1;
}

// The most a music piece or a sound effect may hold. A larger entry is
// refused and treated as one that cannot be read: it plays nothing.
constexpr size_t music_entry_limit = size_t{64} << 20;
constexpr size_t sound_entry_limit = size_t{16} << 20;
// A music piece goes from the archive to its file through a block of this
// size, so it is never held in memory whole.
constexpr size_t music_transfer_bytes = size_t{1} << 20;

// Opens an entry for reading (see open_archive_entry); one larger than limit
// opens as nothing to read.
int open_bounded_entry(int archive, int slot, size_t limit, size_t* size) {
  const int file = open_archive_entry(archive, slot, size);
  if (file >= 0 && *size > limit) {
    plat_file_close(file);
    *size = 0;
    return -1;
  }
  return file;
}

// A zero-filled block holding the unscrambled entry; its size in *size.
// An index may name any offset and size, but no more than the archive file
// holds, and no more than limit, is ever allocated.
uint8_t* read_entry_block(int archive, int slot, size_t limit, size_t* size) {
  const int file = open_bounded_entry(archive, slot, limit, size);
  uint8_t* block = static_cast<uint8_t*>(std::calloc(*size ? *size : 1, 1));
  if (!block) *size = 0;
  if (block && file >= 0) read_entry_bytes(file, block, *size);
  if (file >= 0) plat_file_close(file);
  return block;
}

// Copies the unscrambled entry into the open file, through music_buffer.
void write_music_entry(int entry, size_t size, int file) {
  music_buffer = static_cast<uint8_t*>(std::malloc(music_transfer_bytes));
  if (!music_buffer) return;
  while (size > 0) {
    const size_t got = read_entry_bytes(entry, music_buffer, size < music_transfer_bytes ? size : music_transfer_bytes);
    if (got == 0 || plat_file_write(file, music_buffer, got) != got) return;
    size -= got;
  }
}

}  // namespace

void close_music_device() {
  keep_alive_settled = false;
  failed_restarts = 0;
  send_media("close mp3");
}

void release_music_buffer() {
  std::free(music_buffer);
  music_buffer = nullptr;
}

void play_music_entry(int slot) {
  keep_alive_settled = false;
  failed_restarts = 0;
  release_music_buffer();
  size_t size = 0;
  const int entry = open_bounded_entry(music_archive, slot, music_entry_limit, &size);
  // Made anew each time, so a link that has taken the name is never
  // written through.
  const int file = plat_file_open(music_file, file_create_new);
  if (file >= 0 && entry >= 0) write_music_entry(entry, size, file);
  if (entry >= 0) plat_file_close(entry);
  if (file < 0) return;
  plat_file_close(file);
  std::snprintf(mci_open_command, sizeof mci_open_command, "open %s type mpegvideo alias mp3", music_file);
  send_media(mci_open_command);
  send_media("play mp3 notify");
}

void play_sound_entry(int slot) {
  // The player reads the image while it plays: stop it before letting go.
  plat_stop_sound();
  std::free(sound_buffer);
  size_t size = 0;
  sound_buffer = read_entry_block(sound_archive, slot, sound_entry_limit, &size);
  if (sound_buffer) plat_play_sound(sound_buffer, size);
}

void resume_music() {
  close_music_device();
  if (audio_off != 0) return;
  for (int slot = 0; slot < archive_slot_count; ++slot)
    if (archive_keys[music_archive][slot] == requested_bgm) play_music_entry(slot);
}

void play_sound_by_key(int key) {
  if (audio_off != 0) return;
  const int slot = find_slot(sound_archive, key);
  if (slot >= 0) play_sound_entry(slot);
}

void music_keep_alive() {
  char reply[256];
  reply[0] = 0;
  plat_media_command("status mp3 mode", reply, sizeof reply, main_window);
  if (std::strcmp(reply, "playing") == 0) {
    keep_alive_settled = true;
    return;
  }
  const int failed = failed_restarts;
  close_music_device();
  send_media(mci_open_command);
  // The first failure may differ from those after it (the device may still
  // have held the piece); from the second on each one repeats the last.
  failed_restarts = send_media("play mp3 notify") != 0 ? failed + 1 : 0;
  keep_alive_settled = failed_restarts >= 2;
}

int take_music_settled() {
  const int settled = keep_alive_settled ? 1 : 0;
  keep_alive_settled = false;
  return settled;
}

void cmd_bgm_play(const Args& args) {
  const int key = args[0];
  requested_bgm = key;
  close_music_device();
  if (audio_off != 0) {
    play_music_entry(0);
  } else {
    const int slot = find_slot(music_archive, key);
    if (slot >= 0) play_music_entry(slot);
  }
  scene_state.current_bgm = key;
}

void stop_music() {
  close_music_device();
  play_music_entry(0);
}

void cmd_bgm_stop(const Args&) { stop_music(); }

void cmd_wav_play(const Args& args) { play_sound_by_key(args[0]); }
