// The classic window-frame metrics both backends compute outer and client
// rectangles with.
#pragma once

constexpr int frame_caption_height = 19;
constexpr int frame_sizing_border = 4;
constexpr int frame_fixed_border = 3;
constexpr int frame_menu_height = 20;
