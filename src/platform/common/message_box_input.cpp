// The game's own message box: keys and pointer to an answer.
#include "platform/common/message_box_input.h"

namespace {

// Turns key presses and pointer events into a new focus, hover or held button and, at the end, one
// answer. The answer starts at 0, and box_key, box_cancel and box_pointer_up write it only while
// it is still 0, so the first one stands. Both button handlers go through box_pointer_move first,
// because they act on the hover it refreshes.
int answer_of(const BoxLayout& layout, int button) { return layout.buttons[static_cast<size_t>(button)].answer; }

int count(const BoxLayout& layout) { return static_cast<int>(layout.buttons.size()); }

// No for a question, OK for a notice: its last button.
int refusal(const BoxLayout& layout) { return answer_of(layout, count(layout) - 1); }

}  // namespace

void box_key(BoxInput* input, const BoxLayout& layout, uint32_t key, bool back) {
  const int n = count(layout);
  // An empty layout has to stop here: the focus steps below divide by n, and answer_of would index
  // an empty list.
  if (input->answer != 0 || n == 0) return;
  switch (key) {
    case key_return:
    case key_space:
      input->answer = answer_of(layout, input->look.focus);
      break;
    case 'Y':
      input->answer = answer_of(layout, 0);
      break;
    case 'N':
      if (n > 1) input->answer = answer_no;
      break;
    case key_escape:
      input->answer = refusal(layout);
      break;
    case key_left:
      // Adding n - 1 steps back without going negative: with two buttons, focus 0 becomes (0 + 1)
      // % 2 = 1.
      input->look.focus = (input->look.focus + n - 1) % n;
      break;
    case key_right:
      input->look.focus = (input->look.focus + 1) % n;
      break;
    case key_tab:
      input->look.focus = (input->look.focus + (back ? n - 1 : 1)) % n;
      break;
    default:
      break;
  }
}

void box_cancel(BoxInput* input, const BoxLayout& layout) {
  if (input->answer == 0 && count(layout) > 0) input->answer = refusal(layout);
}

void box_pointer_move(BoxInput* input, const BoxLayout& layout, int x, int y) {
  input->look.hover = box_button_at(layout, x, y);
}

void box_pointer_down(BoxInput* input, const BoxLayout& layout, int x, int y) {
  box_pointer_move(input, layout, x, y);
  input->look.held = input->look.hover;
  if (input->look.held >= 0) input->look.focus = input->look.held;
}

void box_pointer_up(BoxInput* input, const BoxLayout& layout, int x, int y) {
  box_pointer_move(input, layout, x, y);
  const int held = input->look.held;
  input->look.held = -1;
  // Hover is now the button under the release point, so a press that slid off its button gives no
  // answer.
  if (input->answer == 0 && held >= 0 && held == input->look.hover) input->answer = answer_of(layout, held);
}
