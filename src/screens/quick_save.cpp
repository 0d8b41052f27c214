// The quick slot's save and load.
#include "screens/quick_save.h"

#include "core/quick_save_texts.h"
#include "core/state.h"
#include "core/texts.h"
#include "persist/save_check.h"
#include "persist/savefile.h"
#include "platform/platform.h"
#include "screens/rollback.h"
#include "screens/screens.h"
#include "text/message.h"
#include "text/notices.h"

int quick_save() {
  if (!game_waits_uncovered()) return 0;
  // The waiting mode a slot's save records is the one the menu keeps while
  // it is open; here nothing is open, so it is this wait's.
  const int saved = save_game_as(quick_save_file_name, message_waiting == 1 ? resume_page : resume_choices);
  show_notice(saved ? text_quick_saved : text_quick_save_failed);
  return 1;
}

int quick_load() {
  const bool on_title = title_screen_open == 1 && !load_screen_open;
  if (!on_title && !game_waits_uncovered()) return 0;
  const SlotFile file = check_save_file(quick_save_file_name, nullptr, 0);
  if (file == slot_file_missing) {
    show_notice(text_no_quick_save);
    return 1;
  }
  if (file == slot_file_whole && plat_message_box(main_window, text_quick_load_question, caption_load,
                                                  box_yes_no | box_icon_question) != answer_yes)
    return 1;
  if (file == slot_file_whole && load_game_from(quick_save_file_name)) {
    end_skips_and_auto_mode();
    restore_game(on_title ? resume_title : resume_page);
    restart_rollback_here();
    return 1;
  }
  plat_message_box(main_window, text_quick_save_damaged, caption_load, box_ok);
  return 1;
}
