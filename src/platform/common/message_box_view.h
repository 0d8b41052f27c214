// The game's own message box as the window shows it: where its parts lie in
// the 800x600 picture, and its drawing over a dimmed copy of the picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

// The colours the box is drawn in (red, green, blue). The frame and the
// focus ring are opaque and never come out of the dimmed picture behind
// the box, whose channels are halved.
struct BoxColour {
  uint8_t red, green, blue;
};
constexpr BoxColour box_frame_colour = {232, 200, 120};
constexpr BoxColour box_focus_colour = {255, 236, 160};
constexpr BoxColour box_caption_text_colour = {255, 240, 200};
constexpr BoxColour box_text_colour = {244, 244, 244};
constexpr BoxColour box_button_colour = {52, 60, 104};

struct BoxButton {
  Rect place;
  int answer;         // what plat_message_box returns for it
  std::string label;  // CP932
};

struct BoxLine {
  int start, length;  // bytes of the text
};

struct BoxLayout {
  Rect frame;        // the whole box, frame included
  Rect caption_bar;  // the caption's band at the top
  Rect icon;         // the question mark's square; empty without an icon
  int text_x, text_y;
  std::vector<BoxLine> lines;
  std::vector<BoxButton> buttons;  // Yes then No, or OK
};

// Lays out a box of this CP932 text and caption with the buttons and the
// icon the flags name, centred on the picture. The text is broken at its
// line breaks and wherever a line would grow wider than the box may be.
BoxLayout box_layout(const char* text, const char* caption, uint32_t flags);

// The index of the button at picture point (x, y), or -1.
int box_button_at(const BoxLayout& layout, int x, int y);

// What the box looks like at a moment: the button with the keyboard's
// focus, the one under the pointer and the one held down (-1: none).
struct BoxLook {
  int focus = 0;
  int hover = -1;
  int held = -1;
};

// Draws into dst the picture `under` at half its brightness with the box on
// top, all of it, or with `whole` false only the box's frame rectangle (the
// look changed, nothing else did); dst counts as changed where it was drawn.
void box_draw(Surface* dst, const Surface* under, const BoxLayout& layout, const char* text, const char* caption,
              const BoxLook& look, bool whole);

// The box's pieces, for other panels drawn in its style (the preferences).
// A panel: the picture `under` at half its brightness over dim_area, the
// panel at frame with its caption bar caption_height high, its frame and
// the caption.
void box_panel(Surface* dst, const Surface* under, const Rect& dim_area, const Rect& frame, int caption_height,
               const char* caption);
// A button with its label centred, plain, lit (under the pointer) or held.
enum class BoxFace { plain, lit, held };
void box_button(Surface* dst, const Rect& place, const char* label, int cell, BoxFace face);
// An area filled (blended at alpha), a ring `width` pixels wide along the
// inside of an area, and text centred on an area by its ink.
void box_fill(Surface* s, const Rect& area, const BoxColour& c, int alpha = 255);
void box_ring(Surface* s, const Rect& area, int width, const BoxColour& c);
void box_centred_text(Surface* s, const char* text, const Rect& area, int cell, const BoxColour& c);
