// Backlog screen.
#pragma once

#include "text/backlog_store.h"

// Opens the backlog over the waiting page or the waiting choices, on the
// last line it pages forward to.
void open_backlog();
void show_backlog_page(int line);
void on_backlog_click();
// A notch of the mouse wheel while the backlog is open: up pages back as
// the back button does; down pages forward, and on the last line leaves
// the backlog as a click away from the buttons does.
void backlog_wheel(int up);
