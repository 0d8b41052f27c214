// Backlog screen.
#pragma once

extern int backlog_page;
extern int backlog_origin;

void show_backlog_page(int line);
void on_backlog_click();
