// The scenario back jump of a right click while choices wait.
#include "core/state.h"
#include "graphics/surfaces.h"
#include "screens/screens.h"
#include "script/script.h"
#include "text/choice.h"

void scenario_back_jump() {
  if (!jump_to_label("*SCR_BACK:")) return;
  clear_choice_texts();
  copy_surface(screen_surface, scene_surface);
  switch_mode(mode_script_running);
}
