// Backlog screen.
#pragma once

extern int backlog_page;
extern int backlog_origin;

void show_backlog_page(int line);
void on_backlog_click();
// A notch of the mouse wheel while the backlog is open: up pages back as
// the back button does; down pages forward, and on the last line leaves
// the backlog as a click away from the buttons does.
void backlog_wheel(int up);
