// Choices: SELECT, the choice rows, the hover highlight and the pick.
#include "text/choice.h"

#include <algorithm>
#include <cstring>

#include "core/preferences.h"
#include "core/state.h"
#include "graphics/surfaces.h"
#include "script/script.h"
#include "text/message.h"

int choice_count;
char choice_texts[choice_capacity][choice_text_size];
int choice_y[choice_capacity];

namespace {

constexpr Colour choice_colour = {255, 255, 255};
constexpr Colour choice_hover_colour = {255, 0, 0};
constexpr Colour choice_shadow = {30, 30, 30};
constexpr int choice_height = 28;
constexpr int row_erase_width = message_buttons_x - page_left_x;

struct HoverFrame {
  bool valid;
  uint32_t screen_generation, scene_generation;
  int hovered;
  int y[choice_capacity];
  char texts[choice_capacity][choice_text_size];
};
HoverFrame last_hover;
// The skip that SELECT ended comes back once a choice is picked.
bool skip_after_pick;

// The number of choice rows that exist for a count of n.
int rows_of(int n) { return std::clamp(n, 0, choice_capacity); }

int draw_choice(int i, Colour colour) {
  return draw_text_shadowed(screen_surface, choice_texts[i], choice_height, 32, choice_y[i], colour, choice_shadow);
}

}  // namespace

void choice_layout(int n) {
  if (n < 1 || n > choice_capacity) return;
  for (int i = 0; i < n; ++i) choice_y[i] = 460 + 35 * i;
  for (int i = 0; i < n; ++i) set_hit_region(i, 32, choice_y[i] - 2, 750, choice_y[i] + 30);
}

void read_choice_lines(int n) {
  for (int i = 0; i < rows_of(n); ++i) {
    while (script_buffer[script_cursor] != 0 && script_buffer[script_cursor] < 0x20) ++script_cursor;
    size_t length = 0;
    while (script_buffer[script_cursor] != 0 && script_buffer[script_cursor] != '\r') {
      if (length < choice_text_size - 1) choice_texts[i][length++] = static_cast<char>(script_buffer[script_cursor]);
      ++script_cursor;
    }
    choice_texts[i][length] = 0;
  }
}

void draw_choices(int n) {
  for (int i = 0; i < rows_of(n); ++i) draw_choice(i, choice_colour);
}

int on_choice_click() {
  clear_hit_regions();
  set_message_buttons();
  const int h = hit_test();
  if (h == 0) return click_opens_backlog;
  if (h == 2) return click_opens_menu;
  if (h == 3) start_skip();
  if (h >= 0) return click_done;
  clear_hit_regions();
  choice_layout(choice_count);
  const int k = hit_test();
  if (k < 0) return click_done;
  // Each skip that finds no separator shows its box, also once the cursor
  // stands on the end of the text.
  for (int i = 0; i <= k; ++i) skip_to_branch();
  clear_choice_texts();
  copy_surface(screen_surface, scene_surface);
  switch_mode(mode_script_running);
  if (skip_after_pick) skip_pages();
  skip_after_pick = false;
  return click_done;
}

// Every frame shows the four lines over the scene, the hovered one in red.
// Each line's row is first put back from the scene, so that antialiased
// edges do not thicken under the redrawing; a frame whose picture would come
// out as the last one did (same screen, scene, texts, rows and hover) is
// skipped. A frame drawn afresh counts as a change when one of its writes
// changed a pixel, even where the rows come out as they were: it follows a
// change of the screen, the scene, the texts, the rows or the hover.
int draw_choice_hover() {
  const int h = hit_test();
  const bool same = last_hover.valid && last_hover.screen_generation == screen_surface->generation &&
                    last_hover.scene_generation == scene_surface->generation && last_hover.hovered == h &&
                    std::memcmp(last_hover.y, choice_y, sizeof choice_y) == 0 &&
                    std::memcmp(last_hover.texts, choice_texts, sizeof choice_texts) == 0;
  if (same) return 0;
  int changed = 0;
  for (int i = 0; i < choice_capacity; ++i)
    if (choice_texts[i][0] != 0)
      changed |= surface_blit(screen_surface, 32, choice_y[i], row_erase_width, choice_height + 2, scene_surface, 32,
                              choice_y[i]);
  for (int i = 0; i < choice_capacity; ++i) changed |= draw_choice(i, choice_colour);
  if (h >= 0 && h < choice_capacity) changed |= draw_choice(h, choice_hover_colour);
  last_hover.valid = true;
  last_hover.screen_generation = screen_surface->generation;
  last_hover.scene_generation = scene_surface->generation;
  last_hover.hovered = h;
  std::memcpy(last_hover.y, choice_y, sizeof choice_y);
  std::memcpy(last_hover.texts, choice_texts, sizeof choice_texts);
  return changed;
}

void clear_choice_texts() { std::memset(choice_texts, 0, sizeof choice_texts); }

void reset_choices() {
  clear_choice_texts();
  choice_count = 0;
  std::memset(choice_y, 0, sizeof choice_y);
  last_hover = HoverFrame{};
  skip_after_pick = false;
}

void forget_skip_after_pick() { skip_after_pick = false; }

// A count above four offers the first four choices (the later lines lie
// before the first branch, which a pick skips to). A count below one offers
// nothing and does not wait: the script goes on, and its first branch
// separator then leaves the choice block.
void cmd_select(const Args& args) {
  const int n = std::min(args[0], choice_capacity);
  // The skip button's and Tab's skip goes on after the pick, when the
  // player would have it so.
  skip_after_pick = skip_after_choices && skip_mode == 1 && ctrl_skip == 0;
  end_skip();
  if (n < 1) {
    choice_count = 0;
    return;
  }
  choice_count = n;
  choice_layout(n);
  read_choice_lines(n);
  plat_text_log(shown_choices_text(), choices_log_separator);
  clear_hit_regions();
  draw_choices(n);
  switch_mode(mode_choice_waiting);
  choice_layout(n);
}
