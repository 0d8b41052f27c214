// Choices.
#pragma once

#include "language/language.h"

extern int choice_count;
extern char choice_texts[choice_capacity][choice_text_size];
extern int choice_y[choice_capacity];

void choice_layout(int n);
void read_choice_lines(int n);
void draw_choices(int n);
// A click while choices wait: a message button or a choice picked. Returns
// click_opens_menu (message.h) for the menu button and click_opens_backlog
// for the back button, which the caller opens.
int on_choice_click();
// The choice rows with the one under the pointer lit; 1 when a pixel changed.
int draw_choice_hover();
void clear_choice_texts();
// No choices, no rows, and no hover frame remembered.
void reset_choices();
// The skip that a pick of the choices shown would take up again is
// forgotten: the choices that wait now are not the ones it reached.
void forget_skip_after_pick();
void cmd_select(const Args& args);
