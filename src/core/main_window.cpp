// The window the engine draws to, as the shell creates it.
#include "core/state.h"

WindowHandle main_window;
Surface* window_dc;
DisplayMode desktop_mode;
