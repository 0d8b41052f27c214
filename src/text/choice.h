// Choices.
#pragma once

constexpr int choice_capacity = 4;
constexpr int choice_text_size = 255;
extern int choice_count;
extern char choice_texts[choice_capacity][choice_text_size];
extern int choice_y[choice_capacity];

void choice_layout(int n);
void read_choice_lines(int n);
void draw_choices(int n);
void on_choice_click();
void draw_choice_hover();
void clear_choice_texts();
void cmd_select();
