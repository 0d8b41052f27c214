// The frame tick: the steps of the modes that are set, in the mode table's
// order; and when the loop may sleep after one.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/audio.h"
#include "core/state.h"
#include "graphics/surfaces.h"
#include "screens/preferences_screen.h"
#include "script/script.h"
#include "shell/shell.h"
#include "text/message.h"
#include "text/notices.h"

namespace {

// Whether a step of the last frame tick changed the screen or the scene, as
// the steps said.
int tick_changed;

int run_mode_steps() {
  // The game stands still under the preferences screen; its music plays on.
  if (preferences_open == 1) {
    music_keep_alive();
    return 0;
  }
  if (timer_waiting == 1) {
    wait_step();
    return 0;
  }
  if (window_hidden == 1) {
    music_keep_alive();
    return 0;
  }
  arm_ctrl_skip();
  int changed = 0;
  for (int i = 0; i < mode_row_count; ++i)
    if (mode_rows[i].tick && mode_row_active(mode_rows[i])) changed |= mode_rows[i].tick();
  music_keep_alive();
  return changed;
}

// The notices go over whatever the steps left in the window, in every tick.
int run_steps() {
  const int changed = run_mode_steps();
  if (preferences_open == 1) return changed;
  return notice_step() | changed;
}

#ifndef NDEBUG
// Debug builds hold the steps to their word: each surface as the last tick
// left it, and its generation then. A tick that starts with the generation
// as it was has the copy of the pixels it starts from; when it says it
// changed nothing, its pixels must still be those.
struct SurfaceCopy {
  Surface** surface;
  const char* name;
  std::vector<uint8_t> pixels;
  uint32_t generation;
};
SurfaceCopy surface_copies[] = {{&screen_surface, "screen", {}, 0}, {&scene_surface, "scene", {}, 0}};

void check_word(const bool (&fresh)[2], int changed) {
  for (int k = 0; k < 2; ++k) {
    SurfaceCopy& c = surface_copies[k];
    const Surface* s = *c.surface;
    if (!s || (fresh[k] && s->generation == c.generation)) continue;
    if (fresh[k] && !changed && std::memcmp(c.pixels.data(), s->pixels, pixel_bytes) != 0) {
      std::fprintf(stderr,
                   "a frame tick said it changed nothing, yet the %s's pixels differ from those it started with "
                   "(or they were written without surface_touch)\n",
                   c.name);
      std::abort();
    }
    c.pixels.assign(s->pixels, s->pixels + pixel_bytes);
    c.generation = s->generation;
  }
}
#endif

}  // namespace

void frame_tick() {
#ifndef NDEBUG
  bool fresh[2];
  for (int k = 0; k < 2; ++k) {
    const SurfaceCopy& c = surface_copies[k];
    fresh[k] = *c.surface && !c.pixels.empty() && (*c.surface)->generation == c.generation;
  }
#endif
  tick_changed = run_steps();
#ifndef NDEBUG
  check_word(fresh, tick_changed);
#endif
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
//   and the screen call for, and say whether that changed a pixel: once a
//   tick has run in these modes with no message since the tick before it,
//   and no step of it changed the screen or the scene, the next ones draw
//   nothing new (the slot labels, blended over themselves, say so once the
//   blend has settled, within a few hundred ticks);
// - the music keep-alive asks and does nothing more while the piece plays;
//   the device's own wait ends when it stops;
// - the notices' step changes the window only when the notices wanted
//   differ from those on it (notices_settled), which a tick that ran it
//   leaves so, but for the screenshot's notice at its end (notice_due).
// The interpreter works at every tick, but at the end of the script, where
// it stands still. A transition starts and ends inside one tick's steps, so
// no tick leaves one running.
IdleWait frame_idle(int calm_ticks) {
  const bool modes_same = modes_unchanged();
  const int music_settled = take_music_settled();
  IdleWait idle = {1, 0, 0};
  const IdleWait busy = {0, 0, 0};
  // A notice comes or goes at the next tick, or when its time is up.
  uint32_t notice_end;
  if (preferences_open == 1) return music_settled ? idle : busy;  // nothing but music until a message
  if (!notices_settled()) return busy;
  if (notice_due(&notice_end)) due_at(&idle, notice_end);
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
  uint32_t ctrl_skips;
  if (ctrl_skip_due(&ctrl_skips)) {
    if (static_cast<int32_t>(clock_now() - ctrl_skips) >= 0) return busy;
    due_at(&idle, ctrl_skips);
  }
  if (text_printing == 1) {
    if (text_speed == 99 || clock_reached(last_reveal_time, text_speed)) return busy;
    due_at(&idle, last_reveal_time + static_cast<uint32_t>(text_speed));
  }
  bool hovering = false;
  for (int i = 0; i < mode_row_count; ++i)
    hovering = hovering || (mode_rows[i].hovers && mode_row_active(mode_rows[i]));
  // What the steps said counts only here, where nothing else is at work: a
  // tick that reveals or runs a transition changes the screen anyway.
  if (hovering && (!modes_same || calm_ticks < 2 || tick_changed)) return busy;
  if (!music_settled) return busy;
  return idle;
}

bool tick_only_passes_over() {
  if (timer_waiting != 0 || window_hidden != 0 || script_running != 1) return false;
  switch (token_at(loaded_script(), script_cursor)) {
    case Token::layout:
    case Token::comment:
    case Token::label_line:
      return true;
    default:
      return false;
  }
}
