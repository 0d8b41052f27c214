// Backlog screen.
#include "text/backlog.h"

int backlog_page;
int backlog_origin;

void show_backlog_page(int) {}
void on_backlog_click() {}
