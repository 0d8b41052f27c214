// The script language as tables: every command with the arguments it reads
// and the rules kvo lint checks it by, the transitions CG_COPY knows, the
// places of the four maps, the fixed files and entries of a game, and the
// limits of a page. The engine runs by these tables and kvo lint checks a
// script against the same ones; nothing here runs a command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/state.h"

// ------------------------------------------------------ a game's fixed files

constexpr int music_archive = 0;            // BGM_PLAY's pieces
constexpr int sound_archive = 1;            // WAV_PLAY's sounds and the hover sounds
constexpr int back_archive = 11;            // LOAD_BACK_CG's backgrounds
constexpr int day_archive = 12;             // LOAD_DAY_CG's pictures; entry 0 is their mask
constexpr int screen_picture_archive = 13;  // the title's and the maps' pictures
constexpr int title_hover_sound = 6;
constexpr int map_hover_sound = 5;
// The script TITLE_CHECK's start button loads.
constexpr const char* first_script_file = "test_01.kvo";

// The title pictures: no button under the pointer, then each button lit.
constexpr int title_picture_count = 4;
constexpr int title_picture_keys[title_picture_count] = {28, 29, 30, 31};

// ------------------------------------------------------------------ the maps

constexpr int map_count = 4;
constexpr int map_place_limit = 5;

struct MapPlace {
  int left, top, right, bottom;  // inclusive
  int hover_key;
  int closing_flag;  // a game flag that, when not 0, takes the place away; -1 none
  const char* script;
};

struct MapTable {
  int base_key;
  int place_count;
  MapPlace places[map_place_limit];
};

// Maps 1-4 (MAP_SELECT's number less one); their pictures are entries of
// screen_picture_archive.
extern const MapTable map_tables[map_count];

// ------------------------------------------------------------ the transitions

// What CG_COPY's number draws; every number it does not list is a cut.
enum class TransitionKind { cut, cross_fade, random_wipe, wipe, random_blinds, blinds };
TransitionKind transition_kind(int number);
// Whether the number is one the transitions list (0, the cut, included).
bool is_transition_number(int number);

// EFFECT's numbers: 0 and 1 flash, 2-5 shake and sway, the rest draw nothing.
constexpr int effect_count = 6;

// ------------------------------------------------------------ page limits

constexpr int page_text_limit = 254;  // bytes of text a page keeps: a backlog line
// A two-line page keeps "#A" behind its text, a byte less.
constexpr int two_line_page_limit = page_text_limit - 1;
constexpr int two_line_size = 256;     // each line of a two-line page and its zero
constexpr int choice_capacity = 4;     // SELECT's choices
constexpr int choice_text_size = 255;  // a choice line and its zero
// Where a page's lines start and where the message buttons start to the
// right of them, and the font size of every text channel at start-up.
constexpr int page_left_x = 32;
constexpr int message_buttons_x = 755;
constexpr int start_font_size = 28;

// ------------------------------------------------------- inline commands

// The commands inside a page's text, "$NAME": a line break, and the font
// size and a pause, each with a number behind it. Any other name is
// passed over.
enum class InlineCommand { unknown, line_break, font_size, wait };
InlineCommand inline_command(const char* name, size_t length);
inline bool inline_takes_number(InlineCommand c) { return c == InlineCommand::font_size || c == InlineCommand::wait; }

// ---------------------------------------------------------------- commands

// The arguments a command row reads, each an integer read as the engine
// reads it (see read_int_at); the kind says what it stands for and what
// kvo lint checks in it.
enum class ArgKind : uint8_t {
  number,             // any value
  flag,               // a game flag: 0 to game_flag_count - 1
  frame,              // 0 or 1: whether the message frame is drawn
  transition,         // a transition number
  colour,             // a colour component, 0-255 (the low byte counts)
  strength,           // a filter's strength, 0-255
  effect,             // an effect number; only a flash (1 or less) reads the three that follow
  back_picture,       // an entry of back_archive
  day_picture,        // an entry of day_archive
  music,              // an entry of music_archive
  sound,              // an entry of sound_archive
  picture_archive,    // the archive of a character or an event picture
  character_picture,  // an entry of the archive before it; entry 0 is its mask
  event_picture,      // an entry of the archive before it
  map,                // a map number: 1 to map_count open one
};

// What a command reads behind the integers of its kinds: `arguments`,
// nothing more. The others are particular to their command, whose handler
// reads them itself.
enum class Reading : uint8_t {
  arguments,      // nothing; text behind them on the line starts a page
  page_end,       // nothing; the next page may follow on the same line
  choices,        // SELECT: its count's choice lines
  label,          // LABEL_JUMP: "*NAME:"
  file_name,      // FILE_JUMP: a name up to ';'
  two_line_page,  // DOUBLE_WORD_OUT: the two-line page follows
};

// Whether the argument read last ends a command's arguments before its
// kinds do: an effect other than a flash has no colour behind it.
inline bool arguments_end_after(ArgKind kind, int value) { return kind == ArgKind::effect && value > 1; }

constexpr int argument_limit = 5;

// The arguments the table read for a command, in order.
struct Args {
  int values[argument_limit];
  int count;
  int operator[](int i) const { return values[i]; }
};

// What kvo lint offers a command's rules: messages about the command, and
// what the game's folder holds.
class CommandLint {
 public:
  virtual void error(const std::string& text) = 0;
  virtual void warning(const std::string& text) = 0;
  virtual bool has_file(const std::string& name) = 0;
  // An error unless the archive holds the entry (when the folder's archives
  // are known); `what` names the entry ("picture", "sound").
  virtual void need_entry(int archive, int key, const char* what) = 0;
  // The script goes on elsewhere here (a jump, a screen that starts one).
  virtual void hands_off() = 0;
  // The command picks one of `count` branches of the block around it: the
  // block needs that many '/' separators behind it.
  virtual void branches(int count) = 0;
  // The command changes the scene record, which the screen shows only at
  // the next CG_COPY; CG_COPY shows it.
  virtual void scene_changed() = 0;
  virtual void scene_shown() = 0;

 protected:
  ~CommandLint() = default;
};

struct CommandRow;
using LintRule = void (*)(const CommandRow& row, const Args& args, CommandLint& lint);

struct CommandRow {
  const char* name;
  Reading reading;
  LintRule rule;  // checked after the kinds of the arguments; may be null
  ArgKind kinds[argument_limit];
  int kind_count;
};

// The rows, in the system's order (see command_list.h).
constexpr int command_count = 0
#define COMMAND(...) +1
#include "language/command_list.h"
#undef COMMAND
    ;
extern const CommandRow command_rows[command_count];

// The index of the row named `name`, or -1.
int find_command(const char* name);

// What kvo lint checks in a command's arguments: each kind's range and the
// entries it needs, then the row's own rule.
void lint_arguments(const CommandRow& row, const Args& args, CommandLint& lint);
