// Hit regions and the pointer they are tested against.
#include "core/state.h"

// Stores rectangles by index and looks up the pointer's position among them; where two overlap,
// the lower index wins.
int hit_regions[hit_region_count][4];
int mouse_x;
int mouse_y;
int arrow_left_held;
int arrow_up_held;
int arrow_right_held;
int arrow_down_held;

void set_hit_region(int i, int left, int top, int right, int bottom) {
  if (i < 0 || i >= hit_region_count) return;
  hit_regions[i][0] = left;
  hit_regions[i][1] = top;
  hit_regions[i][2] = right;
  hit_regions[i][3] = bottom;
}

void clear_hit_regions() {
  // Only a pointer at exactly (999, 999) hits such a region; zeros instead would make (0, 0) a
  // hit.
  for (int i = 0; i < hit_region_count; ++i) set_hit_region(i, 999, 999, 999, 999);
}

int hit_test() {
  for (int i = 0; i < hit_region_count; ++i) {
    const int* r = hit_regions[i];
    if (r[0] <= mouse_x && mouse_x <= r[2] && r[1] <= mouse_y && mouse_y <= r[3]) return i;
  }
  return -1;
}
