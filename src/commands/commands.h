// The command layer: the handler of every script command, beside the rows
// of the command list (language/command_list.h) that say what each reads;
// the interpreter that steps the script, reads a command's arguments by its
// row and hands them to its handler; and the handlers whose work spans
// several subsystems.
#pragma once

#include "language/language.h"

using CommandHandler = void (*)(const Args& args);
// By row: command_handlers[i] runs command_rows[i].
extern const CommandHandler command_handlers[command_count];

// One token of the script: a layout byte, a comment, a label line, a branch
// skip, a command with its arguments or the hand-off of a page; then the
// moment kept for rollback if the step ended a page or put up choices.
void interpreter_step();
// The token alone, with no moment kept.
void script_token_step();
void run_command();
// After a step that began with pages_ended at pages_before: a page it
// ended, or the choices it put up, kept as a moment to go back to; the
// title, which no rollback reaches back across, empties the ring.
void keep_rollback_moment(unsigned pages_before);

void cmd_flag_init(const Args& args);
void cmd_wait(const Args& args);
void cmd_ra(const Args& args);
void cmd_sys_save(const Args& args);
void cmd_sys_load(const Args& args);
