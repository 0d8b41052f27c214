// Desktop backend: SDL's events as the game's messages.
#include <cstdint>

#include "platform/desktop/desktop.h"

// Turns each SDL event into messages for the game's loop, queued through desktop_post; one event
// may give none, one or several. Keys go through key_code first, and mouse positions are converted
// from window pixels to picture pixels before they are packed. Motion also updates the pointer
// position shared with the rest of the backend, some window events only mark the window for
// repainting, and controller events are handed on whole.
int desktop_pointer_x, desktop_pointer_y;

namespace {

// Virtual-key code of an SDL key, or 0 for a key the game never sees as a
// plain key press.
uint32_t key_code(const SDL_Keysym& key) {
  const SDL_Keycode k = key.sym;
  // Alt+Return is the full-screen switch; other system keys belong to the
  // window manager.
  if (key.mod & KMOD_ALT) return k == SDLK_RETURN || k == SDLK_KP_ENTER ? static_cast<uint32_t>(key_return) : 0u;
  // SDL names letter keys by their lower-case characters, whatever Shift does, while the game's
  // codes are the capitals: SDLK_c gives 'A' + 2, which is 'C'.
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<uint32_t>('A' + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<uint32_t>('0' + (k - SDLK_0));
  // F5 gives 0x70 + 4 = 0x74. F10 is held out of the range, so it falls to the switch's default
  // and counts as no key.
  if (k >= SDLK_F1 && k <= SDLK_F12 && k != SDLK_F10) return static_cast<uint32_t>(0x70 + (k - SDLK_F1));
  switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return key_return;
    case SDLK_ESCAPE:
      return key_escape;
    case SDLK_SPACE:
      return key_space;
    case SDLK_LEFT:
      return key_left;
    case SDLK_UP:
      return key_up;
    case SDLK_RIGHT:
      return key_right;
    case SDLK_DOWN:
      return key_down;
    case SDLK_BACKSPACE:
      return key_backspace;
    case SDLK_TAB:
      return 0x09;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return 0x10;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return 0x11;
    case SDLK_PAUSE:
      return 0x13;
    case SDLK_PAGEUP:
      return key_page_up;
    case SDLK_PAGEDOWN:
      return key_page_down;
    case SDLK_END:
      return 0x23;
    case SDLK_HOME:
      return 0x24;
    case SDLK_INSERT:
      return 0x2D;
    case SDLK_DELETE:
      return 0x2E;
    case SDLK_PRINTSCREEN:
      return key_print;
    default:
      // The caller takes 0 as a sign to post nothing, for a press and a release alike.
      return 0;
  }
}

}  // namespace

void desktop_translate(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:  // the desktop asks the program to end
      desktop_post(msg_close, 0, 0);
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          desktop_post(msg_close, 0, 0);
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          // Without this flag desktop_present would skip a surface that has not changed, and the
          // lost contents would stay lost.
          desktop_window.repaint = true;
          desktop_post(msg_paint, 0, 0);
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          desktop_window.repaint = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
          desktop_post(msg_focus_lost, 0, 0);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          desktop_post(msg_focus_gained, 0, 0);
          break;
        default:
          break;
      }
      break;
    case SDL_MOUSEMOTION: {
      int ox, oy, x, y;
      desktop_client_origin(&ox, &oy);
      desktop_window_to_picture(e.motion.x, e.motion.y, &x, &y);
      // The shared pointer is in screen coordinates, the message in picture coordinates: with the
      // client origin at 100,50, picture pixel 20,30 is stored as 120,80.
      desktop_pointer_x = ox + x;
      desktop_pointer_y = oy + y;
      desktop_post(msg_mouse_move, 0, pack_position(x, y));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      int x, y;
      desktop_window_to_picture(e.button.x, e.button.y, &x, &y);
      if (e.button.button == SDL_BUTTON_LEFT) desktop_post(down ? msg_left_down : msg_left_up, 0, pack_position(x, y));
      else if (e.button.button == SDL_BUTTON_RIGHT)
        desktop_post(down ? msg_right_down : msg_right_up, 0, pack_position(x, y));
      else if (e.button.button == SDL_BUTTON_MIDDLE)
        desktop_post(down ? msg_middle_down : msg_middle_up, 0, pack_position(x, y));
      break;
    }
    case SDL_MOUSEWHEEL: {
      // A flipped wheel reports its sign reversed, so negating it gives both kinds one direction.
      int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      // Bounds how many messages one event can add to the queue: a report of 25 notches posts 10.
      notches = notches < -10 ? -10 : notches > 10 ? 10 : notches;
      int wx, wy, x, y;
      SDL_GetMouseState(&wx, &wy);  // where the last motion report left it
      desktop_window_to_picture(wx, wy, &x, &y);
      // One message goes out per notch, so -3 posts three of -wheel_notch at the same place, and a
      // purely sideways turn, with y at 0, posts none.
      for (int n = notches < 0 ? -notches : notches; n > 0; --n)
        desktop_post(msg_mouse_wheel, pack_wheel(notches < 0 ? -wheel_notch : wheel_notch), pack_position(x, y));
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      desktop_controller_event(e);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const uint32_t code = key_code(e.key.keysym);
      if (!code) break;
      const uint16_t mod = e.key.keysym.mod;
      intptr_t held = 0;
      // Only Ctrl and Alt count as held: a repeating Ctrl+S is posted once, while a letter with
      // Shift goes on repeating. The release is posted in either case.
      if (mod & KMOD_CTRL) held |= key_with_ctrl;
      if (mod & KMOD_ALT) held |= key_with_alt;
      // Auto-repeat arrives as further presses, as the game expects, but a
      // held shortcut acts once.
      if (e.type == SDL_KEYDOWN && e.key.repeat && held) break;
      desktop_post(e.type == SDL_KEYDOWN ? msg_key_down : msg_key_up, code, held);
      break;
    }
    default:
      break;
  }
}
