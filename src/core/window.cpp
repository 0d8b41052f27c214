// The window the engine draws to, as the shell creates it.
#include "core/state.h"

intptr_t app_instance;
WindowHandle main_window;
Surface* window_dc;
DisplayMode desktop_mode;
