// The message window hidden to look at the picture, and brought back as it
// was.
#include "core/state.h"
#include "graphics/scene.h"
#include "graphics/surfaces.h"
#include "screens/screens.h"

namespace {

Surface* hidden_screen;
// Whether the scene had its message frame when the window was hidden: the
// pages and choices after it are drawn over the scene as it was.
int32_t frame_when_hidden;

}  // namespace

void hide_message_window() {
  if (window_hidden == 1 || (message_waiting != 1 && choice_waiting != 1)) return;
  if (!hidden_screen) hidden_screen = surface_create();
  copy_surface(hidden_screen, screen_surface);
  frame_when_hidden = scene_state.message_frame_shown;
  compose_scene_without_frame();
  copy_surface(screen_surface, scene_surface);
  present_screen();
  window_hidden = 1;
}

void show_message_window() {
  if (window_hidden != 1) return;
  window_hidden = 0;
  scene_state.message_frame_shown = frame_when_hidden;
  compose_scene();
  copy_surface(screen_surface, hidden_screen);
  present_screen();
}
