// The system-data file: the player's settings and the newest save slot, as
// one scrambled line of comma-terminated decimal fields.
#include "persist/sysdata.h"

#include <cstring>

#include "display/display.h"
#include "persist/savefile.h"
#include "platform/platform.h"
#include "script/script.h"
#include "text/message.h"

namespace {

constexpr const char* sys_file_name = "SYS.kvo";
void set_defaults() {
  text_speed_choice = 3;
  effect_choice = 1;
  audio_off = 0;
  window_mode = 0;
}

}  // namespace

void sys_save() {
  char text[system_data_text_size];
  const size_t length = format_system_data(system_settings, newest_save_slot, text);
  scramble_text(reinterpret_cast<uint8_t*>(text));
  // Nobody is there to be told of a failure at shut-down; the old file is
  // kept whole.
  plat_file_replace(sys_file_name, text, length);
  save_read_pages();
}

void read_system_data() {
  const int file = plat_file_open(sys_file_name, file_read);
  if (file < 0) {
    set_defaults();
  } else {
    static char text[sys_read_limit + 1];
    size_t size = 0;
    for (size_t n; size < sys_read_limit && (n = plat_file_read(file, text + size, sys_read_limit - size)) > 0;)
      size += n;
    plat_file_close(file);
    text[size] = 0;
    scramble_text(reinterpret_cast<uint8_t*>(text));
    int32_t slot = newest_save_slot;
    parse_system_data(text, std::strlen(text), system_settings, &slot);
    newest_save_slot = slot;
  }
}

void apply_settings() {
  switch (text_speed_choice) {
    case 1:
      text_speed = 99;
      break;
    case 2:
      text_speed = 5;
      break;
    case 3:
      text_speed = 20;
      break;
    case 4:
      text_speed = 35;
      break;
    default:
      break;
  }
  switch (effect_choice) {
    case 1:
      effects_off = 0, software_fade = 0;
      break;
    case 2:
      effects_off = 0, software_fade = 1;
      break;
    case 3:
      effects_off = 1, software_fade = 0;
      break;
    default:
      break;
  }
  if (window_mode == 0) enter_full_screen();
  if (window_mode == 1) leave_full_screen();
}
