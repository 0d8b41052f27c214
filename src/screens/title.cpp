// The way back to the title.
#include "core/state.h"
#include "persist/sysdata.h"
#include "screens/screens.h"
#include "script/script.h"

void return_to_title() {
  sys_save();
  set_and_load_script("s2_00.kvo");
  switch_mode(mode_script_running);
}
