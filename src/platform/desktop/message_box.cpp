// Desktop backend: message boxes. Once the window is there, a box is the
// game's own, drawn inside it over what it shows, and answered there with
// the keys or the pointer; the call runs its own loop on the window's
// events until the answer, as a modal box does. No frame tick runs meanwhile
// and the game's window procedure hears nothing; other threads (the music)
// go on. Before there is a window (another copy already runs), SDL's box
// says so, or where it cannot be shown, standard error.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/common/encoding.h"
#include "platform/common/end_signals.h"
#include "platform/common/message_box_input.h"
#include "platform/common/message_box_view.h"
#include "platform/desktop/desktop.h"

namespace {

// はい and いいえ in UTF-8.
const char yes_utf8[] = "\xE3\x81\xAF\xE3\x81\x84";
const char no_utf8[] = "\xE3\x81\x84\xE3\x81\x84\xE3\x81\x88";

int system_box(const char* text, const char* caption, uint32_t flags) {
  const std::string message = cp932_to_utf8(text, std::strlen(text));
  const std::string title = cp932_to_utf8(caption, std::strlen(caption));
  const bool yes_no = (flags & box_yes_no) != 0;
  constexpr Uint32 both_keys = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
  const SDL_MessageBoxButtonData yes_no_buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, answer_yes, yes_utf8},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, answer_no, no_utf8},
  };
  const SDL_MessageBoxButtonData ok_button[] = {{both_keys, answer_ok, "OK"}};
  SDL_MessageBoxData data{};
  data.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  data.title = title.c_str();
  data.message = message.c_str();
  data.numbuttons = yes_no ? 2 : 1;
  data.buttons = yes_no ? yes_no_buttons : ok_button;
  int pressed = -1;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) {
    // No box to be had (on Wayland SDL's needs a dialog program): the text
    // is not lost.
    std::fprintf(stderr, "velmora: %s: %s\n", title.c_str(), message.c_str());
    return 0;
  }
  // Closed through its frame instead of a button.
  if (pressed < 0) return yes_no ? answer_no : answer_ok;
  return pressed;
}

// The box's key for an SDL key, or 0.
uint32_t box_key_of(const SDL_Keysym& key) {
  if (key.mod & (KMOD_ALT | KMOD_CTRL | KMOD_GUI)) return 0;
  switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return key_return;
    case SDLK_SPACE:
      return key_space;
    case SDLK_ESCAPE:
      return key_escape;
    case SDLK_LEFT:
      return key_left;
    case SDLK_RIGHT:
      return key_right;
    case SDLK_TAB:
      return key_tab;
    case SDLK_y:
      return 'Y';
    case SDLK_n:
      return 'N';
    default:
      return 0;
  }
}

// The box's key for a controller button, or 0: A presses, B refuses.
uint32_t box_key_of(uint8_t button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return key_return;
    case SDL_CONTROLLER_BUTTON_B:
      return key_escape;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return key_left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return key_right;
    default:
      return 0;
  }
}

// The picture pixel under the pointer, when the pointer is over the window,
// which the game's pointer then is at too. The window system is asked: the
// window may have moved under a pointer that stood still, which no motion
// report tells.
bool pointer_over_window(int* x, int* y) {
  if (SDL_GetMouseFocus() != desktop_window.sdl) return false;
  int gx, gy, ox, oy, w, h;
  SDL_GetGlobalMouseState(&gx, &gy);
  desktop_client_origin(&ox, &oy);
  SDL_GetWindowSize(desktop_window.sdl, &w, &h);
  if (gx < ox || gy < oy || gx >= ox + w || gy >= oy + h) return false;
  desktop_window_to_picture(gx - ox, gy - oy, x, y);
  desktop_pointer_x = ox + *x;
  desktop_pointer_y = oy + *y;
  return true;
}

// One box on the window, from its opening to its answer.
class WindowBox {
 public:
  WindowBox(const char* text, const char* caption, uint32_t flags)
      : text_(text), caption_(caption), layout_(box_layout(text, caption, flags)) {}

  int run() {
    static Surface* cover = surface_create();
    cover_ = cover;
    DesktopWindow& w = desktop_window;
    int x, y;
    if (pointer_over_window(&x, &y)) box_pointer_move(&input_, layout_, x, y);
    box_draw(cover_, w.surface, layout_, text_, caption_, input_.look, true);
    w.cover = cover_;
    w.repaint = true;
    if (!(SDL_GetWindowFlags(w.sdl) & SDL_WINDOW_SHOWN)) plat_show_window(main_handle, show_normal);
    while (input_.answer == 0) {
      desktop_present();
      SDL_Event e;
      if (!desktop_wait_event(&e)) break;
      const BoxLook before = input_.look;
      handle(e);
      // The session ends: the box goes as Esc would send it, and the game
      // then quits as a confirmed quit does.
      if (end_signal_waiting()) box_cancel(&input_, layout_);
      if (before.focus != input_.look.focus || before.hover != input_.look.hover || before.held != input_.look.held)
        box_draw(cover_, w.surface, layout_, text_, caption_, input_.look, false);
    }
    // The picture under the box comes back; one the game has not drawn yet
    // is sent as it is, the black the window system filled it with gone.
    w.cover = nullptr;
    w.repaint = true;
    w.server_fills_black = false;
    desktop_present();
    // The window under the pointer hears where it is, as when a box of its
    // own goes from over it.
    if (pointer_over_window(&x, &y)) desktop_post(msg_mouse_move, 0, pack_position(x, y));
    return input_.answer != 0 ? input_.answer : layout_.buttons.back().answer;
  }

 private:
  void handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        box_cancel(&input_, layout_);
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) box_cancel(&input_, layout_);
        else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                 e.window.event == SDL_WINDOWEVENT_MINIMIZED)
          desktop_translate(e);  // the game hears of it once the box has gone
        else if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
                 e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          desktop_window.repaint = true;
        break;
      case SDL_MOUSEMOTION: {
        int x, y, ox, oy;
        desktop_window_to_picture(e.motion.x, e.motion.y, &x, &y);
        desktop_client_origin(&ox, &oy);
        desktop_pointer_x = ox + x;
        desktop_pointer_y = oy + y;
        box_pointer_move(&input_, layout_, x, y);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const uint32_t bit = 1u << (e.button.button & 31);
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        // A button that went down before the box opened comes up for the
        // game, which saw it go down.
        if (!down && !(buttons_held_ & bit)) return desktop_translate(e);
        buttons_held_ = down ? buttons_held_ | bit : buttons_held_ & ~bit;
        if (e.button.button != SDL_BUTTON_LEFT) break;
        int x, y;
        desktop_window_to_picture(e.button.x, e.button.y, &x, &y);
        if (down) box_pointer_down(&input_, layout_, x, y);
        else box_pointer_up(&input_, layout_, x, y);
        break;
      }
      case SDL_KEYDOWN:
        if (!e.key.repeat && e.key.keysym.scancode < SDL_NUM_SCANCODES) keys_held_[e.key.keysym.scancode] = true;
        break;
      case SDL_KEYUP: {
        // A key acts as it comes up again. One that went down before the
        // box opened comes up for the game.
        const SDL_Scancode code = e.key.keysym.scancode;
        if (code >= SDL_NUM_SCANCODES || !keys_held_[code]) return desktop_translate(e);
        keys_held_[code] = false;
        box_key(&input_, layout_, box_key_of(e.key.keysym), (e.key.keysym.mod & KMOD_SHIFT) != 0);
        break;
      }
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: {
        const uint32_t bit = 1u << (e.cbutton.button & 31);
        if (e.type == SDL_CONTROLLERBUTTONDOWN) {
          pad_held_ |= bit;
        } else if (!(pad_held_ & bit)) {
          desktop_controller_event(e);
        } else {
          pad_held_ &= ~bit;
          box_key(&input_, layout_, box_key_of(e.cbutton.button), false);
        }
        break;
      }
      case SDL_CONTROLLERDEVICEADDED:
      case SDL_CONTROLLERDEVICEREMOVED:
      case SDL_CONTROLLERAXISMOTION:
        desktop_controller_event(e);
        break;
      default:
        break;
    }
  }

  const char* text_;
  const char* caption_;
  BoxLayout layout_;
  BoxInput input_;
  Surface* cover_ = nullptr;
  bool keys_held_[SDL_NUM_SCANCODES] = {};
  uint32_t buttons_held_ = 0;
  uint32_t pad_held_ = 0;
};

}  // namespace

int plat_message_box(WindowHandle, const char* text, const char* caption, uint32_t flags) {
  if (!desktop_window.sdl || !desktop_window.surface) return system_box(text, caption, flags);
  return WindowBox(text, caption, flags).run();
}
