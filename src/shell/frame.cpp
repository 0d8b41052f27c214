// The frame tick: the steps of the modes that are set, in the mode table's
// order; and when the loop may sleep after one.
#include <cstring>
#include <vector>

#include "audio/audio.h"
#include "core/state.h"
#include "graphics/surfaces.h"
#include "script/script.h"
#include "shell/shell.h"
#include "text/message.h"

void frame_tick() {
  if (timer_waiting == 1) {
    wait_step();
    return;
  }
  if (window_hidden == 1) {
    music_keep_alive();
    return;
  }
  for (int i = 0; i < mode_row_count; ++i)
    if (mode_rows[i].tick && mode_row_active(mode_rows[i])) mode_rows[i].tick();
  music_keep_alive();
}

namespace {

// The mode flags as the last look found them.
int modes_seen[mode_flag_count];

// Whether the mode flags are as the last look found them; remembers them.
bool modes_unchanged() {
  bool same = true;
  for (int i = 0; i < mode_flag_count; ++i) {
    same = same && modes_seen[i] == *mode_flags[i].flag;
    modes_seen[i] = *mode_flags[i].flag;
  }
  return same;
}

// Whether the last tick wrote the screen or the scene, from their
// generations; every tick notes them.
uint32_t screen_seen, scene_seen;
bool screen_written, scene_written;
void note_surfaces() {
  screen_written = screen_surface->generation != screen_seen;
  scene_written = scene_surface->generation != scene_seen;
  screen_seen = screen_surface->generation;
  scene_seen = scene_surface->generation;
}

// Whether the last tick left the scene unwritten and the screen's pixels as
// they were. The slot labels are drawn over themselves at every tick, and
// once the blend has settled each tick writes the picture it found; that
// takes a few hundred ticks at most, since drawing the same labels again can
// only move each byte on in the same direction. The copy of the screen is
// the picture after the tick before only when `copy_fresh` (every tick of a
// screen that hovers keeps it so); the pixels are compared only when the
// screen was written.
std::vector<uint8_t> screen_pixels_seen;
bool copy_fresh;
bool surfaces_still(bool fresh) {
  bool same = true;
  if (screen_written || !fresh) {
    if (screen_pixels_seen.empty()) screen_pixels_seen.resize(pixel_bytes);
    same = fresh && std::memcmp(screen_pixels_seen.data(), screen_surface->pixels, pixel_bytes) == 0;
    if (!same) std::memcpy(screen_pixels_seen.data(), screen_surface->pixels, pixel_bytes);
  }
  copy_fresh = true;
  return same && !scene_written;
}

void due_at(IdleWait* idle, uint32_t moment) {
  if (!idle->timed || static_cast<int32_t>(moment - idle->deadline) < 0) idle->deadline = moment;
  idle->timed = 1;
}

}  // namespace

// Each step of the frame tick, for the modes that are set, changes nothing
// on its own before a message or a moment:
// - the wait step and the reveal step look at the clock alone;
// - the steps of the screens that hover (the waiting page, the choices, the
//   slot, title and map screens, the backlog, the system menu and the
//   configuration screen) draw what the pointer's last position, the modes
//   and the screen call for, and leave it as they found it when it is drawn
//   already: once a tick has run in these modes with no message since the
//   tick before it, and has left the pixels as they were, the next ones draw
//   nothing new;
// - the music keep-alive asks and does nothing more while the piece plays;
//   the device's own wait ends when it stops.
// The interpreter works at every tick, but at the end of the script, where
// it stands still. A transition starts and ends inside one tick's steps, so
// no tick leaves one running.
IdleWait frame_idle(int calm_ticks) {
  const bool modes_same = modes_unchanged();
  note_surfaces();
  const bool fresh = copy_fresh;
  copy_fresh = false;
  const int music_settled = take_music_settled();
  IdleWait idle = {1, 0, 0};
  const IdleWait busy = {0, 0, 0};
  if (timer_waiting == 1) {
    if (clock_reached(wait_start, wait_duration)) return busy;
    due_at(&idle, wait_start + static_cast<uint32_t>(wait_duration));
    return idle;  // nothing else runs in such a tick
  }
  if (window_hidden == 1) return music_settled ? idle : busy;  // nothing but music until a message
  if (script_running == 1 && script_buffer[script_cursor] != 0) return busy;
  uint32_t auto_turn;
  if (auto_page_due(&auto_turn)) {
    if (static_cast<int32_t>(clock_now() - auto_turn) >= 0) return busy;
    due_at(&idle, auto_turn);
  }
  if (text_printing == 1) {
    if (text_speed == 99 || clock_reached(last_reveal_time, text_speed)) return busy;
    due_at(&idle, last_reveal_time + static_cast<uint32_t>(text_speed));
  }
  bool hovering = false;
  for (int i = 0; i < mode_row_count; ++i)
    hovering = hovering || (mode_rows[i].hovers && mode_row_active(mode_rows[i]));
  // The pixels are looked at only here, where nothing else is at work: a
  // tick that reveals or runs a transition changes the screen anyway.
  if (hovering) {
    const bool still = surfaces_still(fresh);
    if (!modes_same || calm_ticks < 2 || !still) return busy;
  }
  if (!music_settled) return busy;
  return idle;
}
