// The command table, in the system's order.
#include <cstring>

#include "audio/audio.h"
#include "commands/commands.h"
#include "display/display.h"
#include "graphics/scene.h"
#include "graphics/transition.h"
#include "persist/sysdata.h"
#include "screens/screens.h"
#include "script/script.h"
#include "text/choice.h"
#include "text/message.h"

// Maps each script command's name to its handler. run_command reads a name from the script and
// passes it to find_command, which scans these rows from the top; the matching row's handler then
// reads its own arguments. Dispatch ignores the shape and the count, so changing them here does
// not change what a handler consumes. For EFFECT the count of 1 covers just the first integer, not
// the colour that may follow. command_count must equal the number of rows: a row too many does not
// compile, and one too few leaves a null name for strcmp to read.
const CommandEntry command_table[command_count] = {
    {"A", ArgShape::none, 0, cmd_a},
    {"RA", ArgShape::none, 0, cmd_ra},
    {"LOAD_BACK_CG", ArgShape::ints, 2, cmd_load_back_cg},
    {"LOAD_CHAR1_CG", ArgShape::ints, 5, cmd_load_char1_cg},
    {"LOAD_CHAR2_CG", ArgShape::ints, 5, cmd_load_char2_cg},
    {"LOAD_EVENT_CG", ArgShape::ints, 3, cmd_load_event_cg},
    {"LOAD_DAY_CG", ArgShape::ints, 1, cmd_load_day_cg},
    {"CG_COPY", ArgShape::ints, 1, cmd_cg_copy},
    {"EFFECT", ArgShape::effect, 1, cmd_effect},
    {"BGM_PLAY", ArgShape::ints, 1, cmd_bgm_play},
    {"BGM_STOP", ArgShape::none, 0, cmd_bgm_stop},
    {"WAV_PLAY", ArgShape::ints, 1, cmd_wav_play},
    {"FLAG_INIT", ArgShape::none, 0, cmd_flag_init},
    {"WAIT", ArgShape::ints, 1, cmd_wait},
    {"TITLE_CHECK", ArgShape::none, 0, cmd_title_check},
    {"SELECT", ArgShape::select, 1, cmd_select},
    {"FLAG_COPY", ArgShape::ints, 2, cmd_flag_copy},
    {"FLAG_COUNT", ArgShape::ints, 2, cmd_flag_count},
    {"FLAG_CHECK_EVEN", ArgShape::ints, 2, cmd_flag_check_even},
    {"FLAG_CHECK_BIG", ArgShape::ints, 2, cmd_flag_check_big},
    {"LABEL_JUMP", ArgShape::label, 0, cmd_label_jump},
    {"FILE_JUMP", ArgShape::file_name, 0, cmd_file_jump},
    {"DOUBLE_WORD_OUT", ArgShape::two_line, 0, cmd_double_word_out},
    {"CHAR_CG_POS_X_MOVE", ArgShape::ints, 4, cmd_char_cg_pos_x_move},
    {"CHAR_CG_POS_Y_MOVE", ArgShape::ints, 4, cmd_char_cg_pos_y_move},
    {"FILTER_MODE", ArgShape::ints, 5, cmd_filter_mode},
    {"MESSAGE_AREA_CHANGE", ArgShape::ints, 2, cmd_message_area_change},
    {"MESSAGE_COLOR_CHANGE", ArgShape::ints, 3, cmd_message_color_change},
    {"MAP_SELECT", ArgShape::ints, 1, cmd_map_select},
    {"SYS_SAVE", ArgShape::none, 0, sys_save},
    {"SYS_LOAD", ArgShape::none, 0, cmd_sys_load},
    {"WINDOW_FULL", ArgShape::none, 0, cmd_window_full},
};

// The match is exact and case-sensitive. The result points into the static table, so the caller
// never frees it.
const CommandEntry* find_command(const char* name) {
  // Iterates by reference, since the address of a loop copy would dangle after the return.
  for (const CommandEntry& entry : command_table)
    if (std::strcmp(entry.name, name) == 0) return &entry;
  return nullptr;
}
