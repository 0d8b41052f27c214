// Pages that go on without a click: the skip that Ctrl holds, and the auto
// mode with its mark.
#include <cstdint>

#include "core/state.h"
#include "graphics/surfaces.h"
#include "text/message.h"
#include "text/read_pages.h"

namespace {

// Whether the skip going on is the one Ctrl started.
bool ctrl_started_skip;

// The page the auto mode is timing, by the count of pages begun, and when
// it turns.
int timed_page = -1;
uint32_t auto_start;
int auto_delay;

// The auto mode's mark, above the button column.
constexpr int mark_x = 734, mark_y = 436, mark_width = 60, mark_height = 20;
constexpr Colour mark_colour = {255, 255, 0};

int draw_auto_mark() {
  return draw_text_shadowed(screen_surface, "AUTO", 14, mark_x + 2, mark_y + 2, mark_colour, {30, 30, 30});
}

void erase_auto_mark() {
  surface_blit(screen_surface, mark_x, mark_y, mark_width, mark_height, scene_surface, mark_x, mark_y);
}

// Characters of the page as shown, a two-byte character counting one.
int shown_characters() {
  int n = 0;
  for (const char* p = shown_page_text(); *p; ++p) {
    const uint8_t b = static_cast<uint8_t>(*p);
    if (b == '\n') continue;
    if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
      if (p[1] == 0) break;
      ++p;
    }
    ++n;
  }
  return n;
}

}  // namespace

int ctrl_skip_step() {
  if (skip_mode == 1 || (page_was_read == 0 && skip_unread_pages == 0)) return 0;
  int wiped = 0;
  if (message_waiting == 1) {
    start_skip();
    wiped = 1;
  } else if (text_printing == 1) {
    skip_pages();
  } else {
    return 0;
  }
  ctrl_started_skip = true;
  return wiped;
}

void end_ctrl_skip() {
  ctrl_skip = 0;
  if (ctrl_started_skip) end_skip();
  ctrl_started_skip = false;
}

int auto_page_step() {
  if (message_waiting != 1 || skip_mode == 1) return 0;
  int changed = 0;
  if (timed_page != pages_begun) {
    timed_page = pages_begun;
    auto_start = clock_now();
    auto_delay = auto_delay_ms + 60 * shown_characters();
    changed = draw_auto_mark();
    present_screen();
  }
  if (clock_reached(auto_start, auto_delay)) {
    turn_page();
    changed = 1;
  }
  return changed;
}

int auto_page_due(uint32_t* moment) {
  if (auto_mode != 1 || message_waiting != 1 || skip_mode == 1 || timed_page != pages_begun) return 0;
  *moment = auto_start + static_cast<uint32_t>(auto_delay);
  return 1;
}

void toggle_auto_mode() {
  auto_mode = auto_mode ? 0 : 1;
  timed_page = -1;
  if (auto_mode == 0 && (message_waiting == 1 || choice_waiting == 1)) {
    erase_auto_mark();
    present_screen();
  }
}

void end_skips_and_auto_mode() {
  end_ctrl_skip();
  end_skip();
  if (auto_mode) toggle_auto_mode();
}
