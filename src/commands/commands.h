// The command layer: the command table that names every script command with
// the arguments it reads and its handler, the interpreter that steps the
// script and dispatches to the table, and the handlers whose work spans
// several subsystems.
#pragma once

#include <cstddef>

// What a command reads behind its name (the handler reads it itself).
enum class ArgShape {
  none,
  ints,       // int_count integer arguments
  effect,     // one integer; three more (the colour) when it is 0 or 1
  select,     // a count, then that many choice lines
  label,      // "*NAME:"
  file_name,  // a name up to ';'
  two_line,   // nothing; the two-line page follows
};

struct CommandEntry {
  const char* name;
  ArgShape shape;
  int int_count;
  void (*handler)();
};
constexpr int command_count = 32;
extern const CommandEntry command_table[command_count];

// The entry named `name`, or null.
const CommandEntry* find_command(const char* name);

// One token of the script: a layout byte, a comment, a label line, a branch
// skip, a command with its arguments or the hand-off of a page.
void interpreter_step();
void run_command();

void cmd_flag_init();
void cmd_wait();
void cmd_ra();
void cmd_sys_load();
