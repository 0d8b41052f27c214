// Outer window rectangles from client rectangles.
#include "platform/common/window_frame.h"

#include "platform/platform.h"

// Popup styles keep the rectangle as it is; a fixed frame with caption and menu moves top from 0
// to -42, bottom to 3.
void plat_adjust_window_rect(Rect* rect, uint32_t style, int has_menu) {
  if (style & style_popup) return;
  const int border = (style & style_sizing_frame) ? frame_sizing_border : frame_fixed_border;
  rect->left -= border;
  rect->right += border;
  rect->top -= border + ((style & style_caption) ? frame_caption_height : 0) + (has_menu ? frame_menu_height : 0);
  rect->bottom += border;
}
