// The transition numbers of CG_COPY.
#include "language/language.h"

// Sorts CG_COPY's numbers into the kinds transition_step draws; is_transition_number builds on it
// to tell listed numbers from the rest.
TransitionKind transition_kind(int number) {
  switch (number) {
    case 3:
      return TransitionKind::cross_fade;
    case 10:
      return TransitionKind::random_wipe;
    case 11:
    case 12:
    case 13:
    case 14:
      return TransitionKind::wipe;
    case 20:
      return TransitionKind::random_blinds;
    case 21:
    case 22:
    case 23:
    case 24:
      return TransitionKind::blinds;
    default:
      return TransitionKind::cut;
  }
}

// 0 needs its own test, since transition_kind answers cut for it and for an unlisted 5 alike.
bool is_transition_number(int number) { return number == 0 || transition_kind(number) != TransitionKind::cut; }
