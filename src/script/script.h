// The script reader: script files and their scrambling, the argument and
// label readers that command handlers use, the skips, the flag commands,
// labels and jumps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/state.h"
#include "language/language.h"
#include "script/tokens.h"

// ------------------------------------------------------------ script files

constexpr size_t script_buffer_size = 262144;  // 262,143 bytes of text and a zero
constexpr size_t script_text_limit = script_buffer_size - 1;
constexpr size_t script_file_name_size = 50;
// A FILE_JUMP name must fit the file-name field together with ".kvo".
constexpr size_t file_jump_name_limit = script_file_name_size - 5;

extern uint8_t script_buffer[script_buffer_size];
extern size_t script_cursor;  // offset into script_buffer
extern char script_file_name[script_file_name_size];

constexpr int script_key_count = 6;
extern const uint32_t script_key[script_key_count];
extern const int32_t script_key_entries;

void scramble_text(uint8_t* text);
// Scrambles or unscrambles exactly `size` bytes, as scramble_text would if the
// text were zero-terminated right behind them.
void scramble_bytes(uint8_t* bytes, size_t size);
void load_script(const char* file_name);
// Empties script_file_name, appends name (bounded) and loads that script.
void set_and_load_script(const char* name);
void cmd_file_jump(const Args& args);

// ------------------------------------------------------ readers and skips

constexpr size_t command_name_size = 50;
constexpr size_t int_token_size = 10;
constexpr size_t label_size = 258;

// The loaded script as a text for the token readers of tokens.h.
inline ScriptText loaded_script() { return {script_buffer, script_buffer_size}; }

// The readers and skips that command handlers use, on the loaded script at
// script_cursor, which they move on.
// Reads the bytes above 0x20 at the cursor into buffer, keeping at most
// size - 1 of those that are not ';', and stops at the first other byte.
void read_word(char* buffer, size_t size);
int read_int_arg();
// The integers of a command's row at the cursor, read in order; an effect
// other than a flash ends them early (see arguments_end_after).
Args read_arguments(const CommandRow& row);
int read_label(char* buffer);  // 1 on success
void skip_to_branch();
void skip_block();
int skip_comment();
void skip_label_line();

// The byte before position p; the byte before the first counts as 0.
inline uint8_t byte_before(size_t p) { return loaded_script().before(p); }

// ------------------------------------------------------- flags and labels

void cmd_flag_copy(const Args& args);
void cmd_flag_count(const Args& args);
void cmd_flag_check_even(const Args& args);
void cmd_flag_check_big(const Args& args);
void cmd_label_jump(const Args& args);
// Moves the cursor behind the label line that carries target ("*NAME:")
// and returns 1; a missing label is reported in a box and returns 0.
int jump_to_label(const char* target);
// Position behind the first label line that carries target, or -1.
long find_label(const char* target);
// The last label the script passed in the loaded file: the label line the
// interpreter last stepped over or the one a jump last landed behind ("*NAME:"),
// empty since the file was loaded if none.
extern char last_label[label_size];
