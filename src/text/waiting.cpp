// Back to the waiting page or the waiting choices.
#include "text/waiting.h"

#include "core/state.h"
#include "text/choice.h"
#include "text/message.h"

void return_to_waiting(int resume) {
  if (resume == resume_choices) {
    clear_hit_regions();
    choice_layout(choice_count);
  }
  text_channels[0].x = text_channels[0].home_x;
  text_channels[0].y = text_channels[0].home_y;
  return_to_main_mode(resume == resume_choices ? mode_choice_waiting : mode_message_waiting);
}
