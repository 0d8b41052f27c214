// Choices.
#include <cstring>

#include "script/script.h"
#include "text/choice.h"

int choice_count;
char choice_texts[choice_capacity][choice_text_size];
int choice_y[choice_capacity];

void choice_layout(int) {}

void read_choice_lines(int n) {
  for (int i = 0; i < n && i < choice_capacity; ++i) {
    while (script_buffer[script_cursor] != 0 && script_buffer[script_cursor] < 0x20) ++script_cursor;
    size_t length = 0;
    while (script_buffer[script_cursor] != 0 && script_buffer[script_cursor] != '\r') {
      if (length < choice_text_size - 1) choice_texts[i][length++] = static_cast<char>(script_buffer[script_cursor]);
      ++script_cursor;
    }
    choice_texts[i][length] = 0;
  }
}

void draw_choices(int) {}
void on_choice_click() {}
void draw_choice_hover() {}
void clear_choice_texts() { std::memset(choice_texts, 0, sizeof choice_texts); }

void cmd_select() {
  choice_count = read_int_arg();
  read_choice_lines(choice_count);
}
