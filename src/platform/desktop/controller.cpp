// Game controllers, through SDL's mapping of pads: every attached one is
// opened, its buttons reach the game as the mouse and key messages they
// stand for, and the left stick moves the pointer.
#include <algorithm>
#include <cstdint>

#include "platform/common/pad.h"
#include "platform/desktop/desktop.h"

namespace {

// On false *button is left unset, so the caller must test the result before using it.
bool pad_of(uint8_t sdl_button, PadButton* button) {
  switch (sdl_button) {
    case SDL_CONTROLLER_BUTTON_A:
      *button = pad_a;
      return true;
    case SDL_CONTROLLER_BUTTON_B:
      *button = pad_b;
      return true;
    case SDL_CONTROLLER_BUTTON_X:
      *button = pad_x;
      return true;
    case SDL_CONTROLLER_BUTTON_Y:
      *button = pad_y;
      return true;
    case SDL_CONTROLLER_BUTTON_START:
      *button = pad_start;
      return true;
    case SDL_CONTROLLER_BUTTON_BACK:
      *button = pad_back;
      return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      *button = pad_lb;
      return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      *button = pad_rb;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      *button = pad_up;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      *button = pad_down;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      *button = pad_left;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      *button = pad_right;
      return true;
    default:
      return false;
  }
}

// The left stick's axes as last reported, and the fractions of a pixel
// still to move.
int stick_x, stick_y;
double carry_x, carry_y;
// When motion was last accounted for; desktop_stick_step measures the elapsed time from here.
uint64_t stick_moved_ns;
int controllers_open;

}  // namespace

bool desktop_stick_held() {
  return stick_x <= -stick_dead_zone || stick_x >= stick_dead_zone || stick_y <= -stick_dead_zone ||
         stick_y >= stick_dead_zone;
}

void desktop_stick_step() {
  const uint64_t now = desktop_monotonic_ns();
  // The cap keeps the pointer from leaping after a stall: a gap of 2 seconds moves it as far as
  // 100 ms would.
  const int elapsed = static_cast<int>(std::min<uint64_t>((now - stick_moved_ns) / 1000000u, 100));
  // Returning before the time is stored lets short gaps add up: with calls 0.4 ms apart, the third
  // sees 1.2 ms and counts 1.
  if (elapsed < 1) return;
  stick_moved_ns = now;
  if (!desktop_stick_held()) return;
  const int dx = stick_motion(stick_x, elapsed, &carry_x), dy = stick_motion(stick_y, elapsed, &carry_y);
  // stick_motion can yield 0 for a short step, and then the pointer is not set at all.
  if (dx != 0 || dy != 0) plat_set_cursor_pos(desktop_pointer_x + dx, desktop_pointer_y + dy);
}

int desktop_controllers_open() { return controllers_open; }

// No pad is opened here: SDL reports those already attached as added too, and
// desktop_controller_event opens them.
void desktop_open_controllers() {
  // Without the subsystem the game simply has no controller.
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void desktop_controller_event(const SDL_Event& e) {
  if (e.type == SDL_CONTROLLERDEVICEADDED) {
    if (SDL_GameControllerOpen(e.cdevice.which)) ++controllers_open;
    return;
  }
  if (e.type == SDL_CONTROLLERDEVICEREMOVED) {
    // In a removal event which is an instance id, while in the added event above it is a device
    // index, so the two need different calls.
    SDL_GameController* gone = SDL_GameControllerFromInstanceID(e.cdevice.which);
    if (gone) {
      SDL_GameControllerClose(gone);
      --controllers_open;
    }
    // All pads share these readings, so removing one centres the stick for the others as well,
    // until their next axis event.
    stick_x = stick_y = 0;
    return;
  }
  if (e.type == SDL_CONTROLLERAXISMOTION) {
    // This must test the old readings, before the new value is stored: when the stick leaves rest,
    // the clock starts now and the time at rest does not count as motion.
    if (!desktop_stick_held()) stick_moved_ns = desktop_monotonic_ns();
    if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) stick_x = e.caxis.value;
    if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) stick_y = e.caxis.value;
    return;
  }
  if (e.type != SDL_CONTROLLERBUTTONDOWN && e.type != SDL_CONTROLLERBUTTONUP) return;
  PadButton button;
  if (!pad_of(e.cbutton.button, &button)) return;
  int ox, oy;
  // The pointer is kept in screen coordinates and the message takes client ones: a pointer at 500
  // with the client area starting at 120 is posted as 380.
  desktop_client_origin(&ox, &oy);
  post_pad_button(button, e.type == SDL_CONTROLLERBUTTONDOWN, desktop_pointer_x - ox, desktop_pointer_y - oy,
                  desktop_post);
}
