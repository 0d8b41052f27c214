// The game's own message box, apart from any window: its layout, its
// drawing over the picture, and the keys and the pointer up to an answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/common/message_box_input.h"
#include "platform/common/message_box_view.h"
#include "support/pictures.h"

namespace {

// ファイル05にセーブしてよろしいですか？ and 終了確認, in CP932.
const char save_question[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x30\x35\x82\xC9\x83\x5A\x81\x5B\x83\x75\x82\xB5\x82\xC4\x82\xE6\x82\xEB\x82\xB5"
    "\x82\xA2\x82\xC5\x82\xB7\x82\xA9\x81\x48";
const char quit_caption[] = "\x8F\x49\x97\xB9\x8A\x6D\x94\x46";

// Edges may touch: a rectangle equal to outer counts as inside. Right and bottom are one past the
// last pixel, so a box ending at screen_width still fits the screen.
bool inside(const Rect& inner, const Rect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Packs red into bits 16 to 23, green into 8 to 15 and blue into 0 to 7, so the result can be
// compared directly with what pixel_at returns.
uint32_t rgb(const BoxColour& c) {
  return static_cast<uint32_t>(c.red) << 16 | static_cast<uint32_t>(c.green) << 8 | c.blue;
}

// Colours each pixel by its position, so a shifted or flipped copy shows up in a comparison. Blue
// is x modulo 256 (x = 300 gives 44), green is y modulo 256 and red stays 255. The caller must
// release the surface.
Surface* scene() {
  Surface* s = surface_create();
  for (int y = 0; y < screen_height; ++y)
    for (int x = 0; x < screen_width; ++x) {
      // Rows are stored bottom-up: y = 0 goes to the last row of the buffer. Each pixel takes four
      // bytes, in the order blue, green, red, then a fourth left untouched here.
      uint8_t* p = s->pixels + (static_cast<size_t>(screen_height - 1 - y) * screen_width + x) * 4;
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = 255;
    }
  return s;
}

}  // namespace

TEST(MessageBoxLayout, ButtonsIconAndLinesFollowTheFlagsAndTheText) {
  // Sixty two-byte characters between one-byte brackets, 122 bytes with no newline, so the three
  // lines expected below can come only from wrapping.
  std::string long_name = "[";
  for (int i = 0; i < 60; ++i) long_name += "\x82\xA0";  // あ
  long_name += "]";
  struct Case {
    std::string text;
    uint32_t flags;
    std::vector<int> answers;
    bool icon;
    size_t lines;
  };
  // The CR LF pair counts as one break: the third text gives three lines, not four.
  const Case cases[] = {
      {save_question, box_yes_no | box_icon_question, {answer_yes, answer_no}, true, 1},
      {"Error", box_ok, {answer_ok}, false, 1},
      {"one\ntwo\r\nthree", box_ok, {answer_ok}, false, 3},
      {long_name, box_ok, {answer_ok}, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const BoxLayout layout = box_layout(c.text.c_str(), quit_caption, c.flags);
    const Rect& f = layout.frame;
    EXPECT_TRUE(inside(f, Rect{0, 0, screen_width, screen_height}));
    // Equal margins make left + right equal the screen width. A difference of 1 is allowed because
    // an odd remainder cannot be halved: on 800 pixels, a box from 249 to 550 sums to 799.
    EXPECT_LE(std::abs(f.left + f.right - screen_width), 1) << "centred";
    EXPECT_LE(std::abs(f.top + f.bottom - screen_height), 1);
    // Must stop the test on a mismatch, since the loop below indexes the buttons by the expected
    // answers.
    ASSERT_EQ(layout.buttons.size(), c.answers.size());
    for (size_t i = 0; i < c.answers.size(); ++i) {
      EXPECT_EQ(layout.buttons[i].answer, c.answers[i]);
      EXPECT_TRUE(inside(layout.buttons[i].place, f));
      const Rect& b = layout.buttons[i].place;
      // The hit test returns the button's index, not its answer, and -1 where there is no button.
      EXPECT_EQ(box_button_at(layout, (b.left + b.right) / 2, (b.top + b.bottom) / 2), static_cast<int>(i));
    }
    EXPECT_EQ(box_button_at(layout, f.left + 3, f.top + 3), -1);
    // A box without an icon has an empty icon rectangle, so its right must not exceed its left.
    EXPECT_EQ(layout.icon.right > layout.icon.left, c.icon);
    EXPECT_TRUE(!c.icon || inside(layout.icon, f));
    EXPECT_EQ(layout.lines.size(), c.lines);
    // Every line's ink lies inside the frame, above the buttons.
    for (size_t i = 0; i < layout.lines.size(); ++i) {
      // A line is a start and a length in bytes into the original text, not a copy. Lines are 28
      // pixels apart, so the third begins at text_y + 56.
      const Rect ink = plat_text_box(c.text.c_str() + layout.lines[i].start, layout.lines[i].length, layout.text_x,
                                     layout.text_y + static_cast<int>(i) * 28, 20);
      ASSERT_GT(ink.right, ink.left) << "line " << i;
      EXPECT_TRUE(inside(ink, f)) << "line " << i;
      EXPECT_LT(ink.bottom, layout.buttons[0].place.top) << "line " << i;
    }
  }
}

TEST(MessageBoxDrawing, DimsThePictureFramesTheBoxAndRedrawsOnlyItForANewLook) {
  Surface* under = scene();
  Surface* shown = surface_create();
  const BoxLayout layout = box_layout(save_question, quit_caption, box_yes_no | box_icon_question);
  const Rect& f = layout.frame;
  BoxLook look;
  // With true as the last argument the dimmed surroundings are drawn too; the later call with
  // false may touch the box alone.
  box_draw(shown, under, layout, save_question, quit_caption, look, true);
  // Outside the box the picture at half its brightness.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {799, 599}, {f.left - 1, f.top}, {400, f.bottom}})
    EXPECT_EQ(pixel_at(shown->pixels, x, y), pixel_at(under->pixels, x, y) >> 1 & 0x7F7F7F) << x << "," << y;
  EXPECT_EQ(pixel_at(shown->pixels, f.left, f.top), rgb(box_frame_colour));
  EXPECT_EQ(pixel_at(shown->pixels, f.right - 1, f.bottom - 1), rgb(box_frame_colour));
  const Rect yes = layout.buttons[0].place, no = layout.buttons[1].place;
  // The focus mark lies outside the button's own rectangle, 3 pixels to its left. A fresh BoxLook
  // has the focus on button 0.
  EXPECT_EQ(pixel_at(shown->pixels, yes.left - 3, yes.top), rgb(box_focus_colour));
  EXPECT_NE(pixel_at(shown->pixels, no.left - 3, no.top), rgb(box_focus_colour));

  // A copy is needed because the second draw goes onto the same surface.
  std::vector<uint8_t> before(shown->pixels, shown->pixels + pixel_bytes);
  // Cleared so that the bounds checked at the end come from the second draw alone.
  shown->changed_left = shown->changed_top = shown->changed_right = shown->changed_bottom = 0;
  // Focus and hover go to different buttons, so each effect can be checked apart from the other.
  look.focus = 1;
  look.hover = 0;
  box_draw(shown, under, layout, save_question, quit_caption, look, false);
  EXPECT_EQ(pixel_at(shown->pixels, no.left - 3, no.top), rgb(box_focus_colour));
  EXPECT_NE(pixel_at(shown->pixels, yes.left - 3, yes.top), rgb(box_focus_colour));
  EXPECT_NE(pixel_at(shown->pixels, yes.left + 5, yes.top + 5), pixel_at(before.data(), yes.left + 5, yes.top + 5))
      << "the button under the pointer lights";
  long changed_outside = 0;
  for (int y = 0; y < screen_height; ++y)
    for (int x = 0; x < screen_width; ++x)
      if (x < f.left || x >= f.right || y < f.top || y >= f.bottom)
        changed_outside += pixel_at(shown->pixels, x, y) != pixel_at(before.data(), x, y);
  EXPECT_EQ(changed_outside, 0);
  EXPECT_EQ(shown->changed_left, f.left);
  EXPECT_EQ(shown->changed_top, f.top);
  EXPECT_EQ(shown->changed_right, f.right);
  EXPECT_EQ(shown->changed_bottom, f.bottom);
  surface_release(shown);
  surface_release(under);
}

TEST(MessageBoxInput, KeysMoveTheFocusAndAnswer) {
  // Lies above the low byte, so one number carries both key and Shift: key_tab | back is split
  // again below into key_tab and true.
  const uint32_t back = 0x100;  // Tab with Shift
  struct Case {
    uint32_t flags;
    std::vector<uint32_t> keys;
    int answer;
  };
  // An answer of 0 means the box is still open. With two buttons, Tab twice returns to the first,
  // and Shift+Tab from the first reaches the last. Letters answer whatever the focus: 'Y' after
  // key_left still gives answer_yes.
  const Case cases[] = {
      {box_yes_no, {key_return}, answer_yes},
      {box_yes_no, {key_space}, answer_yes},
      {box_yes_no, {key_escape}, answer_no},
      {box_yes_no, {'Y'}, answer_yes},
      {box_yes_no, {'N'}, answer_no},
      {box_yes_no, {key_tab, key_return}, answer_no},
      {box_yes_no, {key_tab, key_tab, key_space}, answer_yes},
      {box_yes_no, {key_tab | back, key_return}, answer_no},
      {box_yes_no, {key_right, key_return}, answer_no},
      {box_yes_no, {key_right, key_left, key_return}, answer_yes},
      {box_yes_no, {key_left, 'Y'}, answer_yes},
      {box_yes_no, {key_up, 'A', key_down}, 0},
      {box_ok, {key_return}, answer_ok},
      {box_ok, {key_escape}, answer_ok},
      {box_ok, {'Y'}, answer_ok},
      {box_ok, {'N', key_tab}, 0},
  };
  for (const Case& c : cases) {
    const BoxLayout layout = box_layout("?", "", c.flags);
    BoxInput input;
    std::string keys;
    for (uint32_t key : c.keys) {
      box_key(&input, layout, key & 0xFF, (key & back) != 0);
      keys += std::to_string(key) + " ";
    }
    EXPECT_EQ(input.answer, c.answer) << "flags " << c.flags << ", keys " << keys;
  }
  const BoxLayout question = box_layout("?", "", box_yes_no);
  BoxInput input;
  box_key(&input, question, key_escape, false);
  // The focus is still on the first button, so Return alone would give answer_yes; the answer_no
  // from Esc must survive it.
  box_key(&input, question, key_return, false);
  EXPECT_EQ(input.answer, answer_no) << "the first answer stays";
  for (const uint32_t flags : {box_yes_no, box_ok}) {
    BoxInput closed;
    box_cancel(&closed, box_layout("?", "", flags));
    EXPECT_EQ(closed.answer, flags == box_yes_no ? answer_no : answer_ok) << "closing the window answers as Esc";
  }
}

TEST(MessageBoxInput, AButtonIsPressedByTheLeftButtonGoingDownAndUpOnIt) {
  const BoxLayout layout = box_layout("?", "", box_yes_no);
  auto centre = [&](int i, int* x, int* y) {
    const Rect& r = layout.buttons[static_cast<size_t>(i)].place;
    *x = (r.left + r.right) / 2;
    *y = (r.top + r.bottom) / 2;
  };
  int yx, yy, nx, ny;
  centre(0, &yx, &yy);
  centre(1, &nx, &ny);
  struct Step {
    int down_x, down_y, up_x, up_y;
    int answer;
  };
  // Press and release must hit the same button. Pressing one and releasing on the other, or
  // pressing outside and releasing on a button, leaves the answer at 0.
  const Step steps[] = {
      {yx, yy, yx, yy, answer_yes},
      {nx, ny, nx, ny, answer_no},
      {yx, yy, nx, ny, 0},
      {10, 10, nx, ny, 0},
  };
  for (const Step& s : steps) {
    BoxInput input;
    box_pointer_move(&input, layout, s.down_x, s.down_y);
    box_pointer_down(&input, layout, s.down_x, s.down_y);
    box_pointer_move(&input, layout, s.up_x, s.up_y);
    box_pointer_up(&input, layout, s.up_x, s.up_y);
    EXPECT_EQ(input.answer, s.answer) << s.down_x << "," << s.down_y << " to " << s.up_x << "," << s.up_y;
    // A release clears the held button whether or not it gave an answer.
    EXPECT_EQ(input.look.held, -1);
  }
  BoxInput input;
  box_pointer_move(&input, layout, nx, ny);
  EXPECT_EQ(input.look.hover, 1);
  box_pointer_down(&input, layout, nx, ny);
  EXPECT_EQ(input.look.held, 1);
  EXPECT_EQ(input.look.focus, 1) << "the button pressed takes the focus";
  // Leaving the button while it is held clears the hover but gives no answer, as only a release
  // can.
  box_pointer_move(&input, layout, 10, 10);
  EXPECT_EQ(input.look.hover, -1);
  EXPECT_EQ(input.answer, 0);
}
