// The save and load screens: twelve slots labelled with their saves' time
// stamps over the darkened scene, the question before saving or loading,
// and the back button.
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/bounded.h"
#include "core/state.h"
#include "core/texts.h"
#include "graphics/archive.h"
#include "graphics/scene.h"
#include "graphics/surfaces.h"
#include "persist/save_check.h"
#include "screens/rollback.h"
#include "screens/screens.h"
#include "text/message.h"

char slot_labels[save_slot_count][slot_label_size];

namespace {

constexpr int back_region = 13;
constexpr Colour label_grey = {0x96, 0x96, 0x96};
constexpr Colour label_white = {0xFF, 0xFF, 0xFF};
constexpr Colour label_shadow = {0x1E, 0x1E, 0x1E};
constexpr int label_height = 16;

// Where slot i (1-12) draws its label.
int label_x(int slot) { return (slot - 1) / 6 == 0 ? 178 : 455; }
int label_y(int slot) { return 180 + 36 * ((slot - 1) % 6); }

void draw_label(int slot, Colour colour) {
  const char* label = slot_labels[slot - 1];
  draw_text_shadowed(screen_surface, label, label_height, label_x(slot), label_y(slot), colour, label_shadow);
}

// Every pixel that drawing slot's label, its shadow included, may write.
Rect label_box(int slot) {
  const char* label = slot_labels[slot - 1];
  const int length = static_cast<int>(std::strlen(label)), x = label_x(slot), y = label_y(slot);
  Rect box = plat_text_box(label, length, x, y, label_height);
  const Rect shadow = plat_text_box(label, length, x + 1, y + 1, label_height);
  if (shadow.right > shadow.left)
    widen_rect(&box.left, &box.top, &box.right, &box.bottom, shadow.left, shadow.top, shadow.right, shadow.bottom);
  return box;
}

// Calls row(pixels, bytes) for each row of every box, box after box.
template <typename Row>
void each_box_row(const Rect (&boxes)[save_slot_count], Row&& row) {
  for (const Rect& box : boxes)
    for (int y = box.top; y < box.bottom && box.right > box.left; ++y)
      row(screen_surface->pixels + pixel_offset(box.left, y), static_cast<size_t>(box.right - box.left) * 4);
}

// Each frame blends the labels over what the frame before left, so their
// pixels move on for a while after each change, until the blend settles.
// What the last frame that drew them knew: the labels, the slot under the
// pointer, the screen's generation after it, and whether it left every
// pixel as it found it. Drawing the same labels over the same pixels again
// leaves them so again: once settled, the labels are not drawn until one of
// these changes.
struct LabelsDrawn {
  bool settled;
  int hovered;
  uint32_t screen_generation;
  char labels[save_slot_count][slot_label_size];
};
LabelsDrawn labels_drawn;

// The pixels of the labels' boxes as the frame drawing them found them.
std::vector<uint8_t> label_pixels;

int ask(const char* question, int slot, const char* caption) {
  char text[128];
  std::snprintf(text, sizeof text, question, slot);
  return plat_message_box(main_window, text, caption, box_yes_no | box_icon_question);
}

// The screen's two pictures over the scene, the labels and the regions.
void open_slot_screen(int mask_key, int picture_key) {
  compose_scene_without_frame();
  for (int k = 0; k < 2; ++k) {
    if (!menu_pictures[k]) menu_pictures[k] = alloc_pixel_buffer();
    load_picture_into(menu_pictures[k], screen_archive, k == 0 ? mask_key : picture_key);
  }
  menu_blend(menu_pictures[1], menu_pictures[0]);
  copy_pixel_buffer(scene_pixels, menu_pictures[1]);
  surface_touch(scene_surface);
  copy_surface(screen_surface, scene_surface);
  build_slot_labels();
  draw_slot_labels();
  clear_hit_regions();
  for (int slot = 1; slot <= save_slot_count; ++slot) {
    const int x = label_x(slot), y = label_y(slot);
    set_hit_region(slot, x - 2, y - 2, x + 200, y + 36);
  }
  set_hit_region(back_region, 550, 400, 682, 436);
}

}  // namespace

void open_save_screen() {
  open_slot_screen(35, 36);
  save_screen_open = 1;
}

void open_load_screen() {
  open_slot_screen(33, 34);
  load_screen_open = 1;
}

void read_slot_label(int slot, char label[slot_label_size]) {
  switch (check_slot_file(slot, label, slot_label_size)) {
    case slot_file_missing:
      std::snprintf(label, slot_label_size, "%s", text_no_data);
      break;
    case slot_file_damaged:
      // What holds no whole save is not offered as one.
      std::snprintf(label, slot_label_size, "%s", text_damaged_save);
      break;
    case slot_file_whole:
      break;
  }
}

void build_slot_labels() {
  // Both prefixes are eight bytes, so that the labels line up.
  char stamp[slot_label_size];
  for (int slot = 1; slot <= save_slot_count; ++slot) {
    read_slot_label(slot, stamp);
    char* label = slot_labels[slot - 1];
    bounded_copy(label, slot_label_size, slot == newest_save_slot ? text_new_mark : "        ");
    const size_t prefix = std::strlen(label);
    bounded_copy(label + prefix, slot_label_size - prefix, stamp);
  }
}

void draw_slot_labels() {
  for (int slot = 1; slot <= save_slot_count; ++slot) {
    draw_label(slot, label_grey);
    present_screen();
  }
}

int slot_hover() {
  const int h = hit_test();
  if (labels_drawn.settled && labels_drawn.hovered == h &&
      labels_drawn.screen_generation == screen_surface->generation &&
      std::memcmp(labels_drawn.labels, slot_labels, sizeof slot_labels) == 0) {
    present_screen();
    return 0;
  }
  Rect boxes[save_slot_count];
  for (int slot = 1; slot <= save_slot_count; ++slot) boxes[slot - 1] = label_box(slot);
  label_pixels.clear();
  each_box_row(boxes,
               [](const uint8_t* row, size_t bytes) { label_pixels.insert(label_pixels.end(), row, row + bytes); });
  for (int slot = 1; slot <= save_slot_count; ++slot) draw_label(slot, label_grey);
  if (h >= 1 && h <= save_slot_count) draw_label(h, label_white);
  bool kept = true;
  size_t at = 0;
  each_box_row(boxes, [&](const uint8_t* row, size_t bytes) {
    kept = kept && std::memcmp(label_pixels.data() + at, row, bytes) == 0;
    at += bytes;
  });
  labels_drawn.settled = kept;
  labels_drawn.hovered = h;
  labels_drawn.screen_generation = screen_surface->generation;
  std::memcpy(labels_drawn.labels, slot_labels, sizeof slot_labels);
  present_screen();
  return kept ? 0 : 1;
}

void save_click() {
  const int h = hit_test();
  if (h == back_region) {
    close_menu();
    return;
  }
  if (h < 1 || h > save_slot_count) return;
  if (ask(text_save_question, h, caption_save) != answer_yes) return;
  if (!save_game(h)) {
    // The old file is kept: the player hears of it and stays on the screen.
    char text[128];
    std::snprintf(text, sizeof text, text_save_failed, h);
    plat_message_box(main_window, text, caption_save, box_ok);
    return;
  }
  newest_save_slot = h;
  close_menu();
}

void load_click() {
  const int h = hit_test();
  if (h == back_region) {
    close_menu();
    return;
  }
  if (h < 1 || h > save_slot_count) return;
  const SlotFile file = check_slot_file(h, nullptr, 0);
  if (file == slot_file_missing) return;
  if (file == slot_file_whole && ask(text_load_question, h, caption_load) != answer_yes) return;
  const int kept = resume_state;
  // load_game checks the file again as it reads it: what changed since
  // into no whole save is refused the same way, changing nothing.
  if (file == slot_file_whole && load_game(h)) {
    restore_game(kept);
    restart_rollback_here();
    return;
  }
  char text[128];
  std::snprintf(text, sizeof text, text_load_damaged, h);
  plat_message_box(main_window, text, caption_load, box_ok);
}
