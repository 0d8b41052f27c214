// The authoring tool's library: building and reading game files.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "graphics/archive.h"
#include "script/script.h"

// Turns UTF-8 script source (LF or CRLF line ends) into the bytes of a
// script file: CP932, CRLF line ends, scrambled. On failure returns false
// and sets *error to "NAME:LINE:COLUMN: error: message".
bool build_script(const std::string& source, const std::string& name, std::string* out, std::string* error);

// The same without the scramble: the CP932 text with CRLF line ends.
bool source_to_cp932(const std::string& source, const std::string& name, std::string* out, std::string* error);
// A fault of a source's text, where it stands (1-based; columns in
// characters) and as the message tells it: "NAME:LINE:COLUMN: error: ...".
struct SourceFault {
  int line, column;
  std::string message;
};
// The same, reading on past the characters that have no CP932 form and the
// control bytes, for a checker that goes on: each line that holds any is
// one fault in *faults (at the first, with the number of the others), and
// in *out each such character stands as the geta mark '〓' (a control byte
// as a space), so that lines and columns stay as in the source. Returns
// false, leaving *out alone, only for a text longer than the game reads
// (a fault of line 0).
bool convert_source(const std::string& source, const std::string& name, std::string* out,
                    std::vector<SourceFault>* faults);

// The plain CP932 text of a script file: unscrambled up to its first
// stored zero byte and at most the length the game reads.
std::string unscramble_script(const std::string& file_bytes);

// A script file as UTF-8 text.
std::string dump_script(const std::string& file_bytes);

// Reads a whole input file of at most limit bytes. Refuses, with the reason
// in *error, what cannot be opened, what is not a regular file (a FIFO is
// never waited on) and what holds more than limit bytes. Given the resolved
// path of a folder as root, it refuses too a file that, opened, lies
// outside that folder (reached through a link leading out of it).
bool read_file(const std::string& path, size_t limit, std::string* out, std::string* error,
               const std::string& root = {});
// The first step of read_file: the file opened, checked as read_file checks
// it but for its size, which goes to *size. Returns its descriptor, or -1
// with the reason in *error.
int open_input(const std::string& path, const std::string& root, long long* size, std::string* error);
// Writes the whole file or nothing, as the game replaces its files: through
// a new temporary file beside it (a link in its place is removed, never
// followed), flushed to the disk and renamed over path. On failure *error
// says so and the old file is as it was.
bool write_file(const std::string& path, const std::string& data, std::string* error);

// The most bytes an input of each kind can hold, beyond which it is
// refused. A UTF-8 source takes at most three bytes for each byte of its
// CP932 text, and a byte-order mark; an archive lies within the 2 GiB its
// offsets reach.
constexpr size_t script_source_limit = 3 * script_text_limit + 3;
constexpr size_t archive_file_limit = 0x7FFFFFFF;
constexpr size_t archive_entry_limit = archive_file_limit - index_area_bytes;

// The same for a caller that needs no reason (tests and the like): a file of
// any kind kvo reads, up to the largest.
inline bool read_file(const std::string& path, std::string* out) {
  std::string error;
  return read_file(path, archive_file_limit, out, &error);
}
inline bool write_file(const std::string& path, const std::string& data) {
  std::string error;
  return write_file(path, data, &error);
}

// One finding of the script checker, at a byte offset of the CP932 text.
struct LintMessage {
  size_t offset;
  bool error;  // false: a warning
  std::string text;
};
// Answers whether the game's folder holds a file (a name such as "s_01.kvo").
using FileCheck = std::function<bool(const std::string&)>;
// Answers whether the folder's archive `archive` holds an entry `key`:
// key_held, key_missing, or archive_missing when the folder has no such
// archive file. An empty KeyCheck checks no keys.
enum KeyAnswer { key_held, key_missing, archive_missing };
using KeyCheck = std::function<KeyAnswer(int archive, int key)>;
// How a missing entry is named: by its archive in a game's folder
// ("archive 11.kvo holds no picture 9"), by its file in a source folder
// ("pictures/11/9.png is not in the source folder").
enum class EntryNames { archives, sources };
std::vector<LintMessage> lint_script(const std::string& cp932, const FileCheck& exists, const KeyCheck& keys = {},
                                     EntryNames entry_names = EntryNames::archives);
// Checks one file's content: a built script file when `built`, else UTF-8
// source. Returns the messages as "NAME:LINE:COLUMN: error: ..." or
// "...: warning: ...", in the order of the text. A source line with a
// character the game cannot show is one error, and the rest is checked.
std::vector<std::string> lint_text(const std::string& name, const std::string& content, bool built,
                                   const FileCheck& exists, const KeyCheck& keys = {},
                                   EntryNames entry_names = EntryNames::archives);
// Checks an archive file's index: entries that lie outside the file, keys
// used twice, entries whose content is not what the archive holds (music
// in 00, sounds in 01, pictures elsewhere). Messages as "NAME: error: ...".
std::vector<std::string> lint_archive(const std::string& name, int archive, const std::string& file_bytes);
// "NN.kvo", the file of archive NN.
std::string archive_file_name(int archive);

// Entry points of the verbs; return the process exit status.
int kvo_script_main(const std::vector<std::string>& args);

// ---------------------------------------------------------------- archives

struct ArchiveInput {
  int key;
  std::string bytes;  // the entry's file, plain
  std::string name;   // where it came from, for messages
};

// Builds an archive: the entries scrambled one after another from offset 0,
// then the index area of 255 records of 50 bytes. On failure (more than 255
// entries, a duplicate key, an archive too large for its offsets) returns
// false and sets *error.
bool build_archive(const std::vector<ArchiveInput>& entries, std::string* out, std::string* error);

struct ArchiveEntry {
  int key;
  int offset;
  int size;
  std::string bytes;  // unscrambled, only the part that lies inside the file
};

// The files of a folder named KEY.ext, in key order, as entries. On failure
// (a name that is not KEY.ext, an unreadable file, more entries than an
// archive holds, an entry or a sum of them larger than it can hold) returns
// false and sets *error. The count and the sizes are taken from the folder
// and the files' status before any file is read, so that a file too large
// is refused without reading it. A picture archive (`archive` 2-99) holds
// entries of at most picture_block_bytes. Given the resolved path of a
// folder as root, dir and its files must lie inside it.
bool gather_folder(const std::string& dir, std::vector<ArchiveInput>* entries, std::string* error, int archive = -1,
                   const std::string& root = {});

// The records of an archive file's index, in order, as the game reads them.
std::vector<ArchiveEntry> read_archive(const std::string& file_bytes);

// "bmp", "jpeg", "gif", "png", "ico", "mp3", "wav" or "data", from the bytes.
const char* detect_format(const std::string& bytes);

int kvo_archive_main(const std::vector<std::string>& args);

int kvo_lint_main(const std::vector<std::string>& args);

// ---------------------------------------------------------- source folders

// A game's source folder holds scripts/NAME.txt (UTF-8 scripts, built into
// NAME.kvo), pictures/NN/KEY.png|bmp|jpg (archive NN), music/KEY.mp3
// (archive 00) and sounds/KEY.wav (archive 01).
bool is_source_folder(const std::string& dir);
// The paths of its scripts, sorted.
std::vector<std::string> source_scripts(const std::string& dir);
// The resolved path of a source folder, that everything kvo reads of it must
// lie inside; empty when it has none.
std::string source_root(const std::string& dir);
// A folder named on the command line as an absolute path, without a
// trailing slash.
std::filesystem::path absolute_path(const std::string& name);
// Whether the resolved path `place` is root or lies below it.
bool lies_inside(const std::string& root, const std::string& place);
// Where the file open on fd lies, resolved: as the system names the place of
// the descriptor, or where it cannot, the resolved path. Empty when neither
// can be told.
std::string opened_place(int fd, const std::string& path);
// Why kvo reads nothing at path, a file or folder of the source folder root:
// "" when path and each folder on the way to it, followed through their
// links, lie inside root; else "a symbolic link leading out of the source
// folder, to PLACE; not read", with the first part of the way that leaves
// in *part (path or a folder above it).
std::string link_fault(const std::string& root, const std::string& path, std::string* part);
// Why a script of a source folder is not built: its name holds a control
// byte, or it would build into a file the game and kvo lint take for
// something else (an archive NN.kvo, SYS.kvo, a save file SAVE*.kvo); or it
// leads out of the folder. "PATH: error: ..." (the name's control bytes
// written as \xNN), or "" for a script to build.
std::string script_fault(const std::string& root, const std::string& path);
struct SourceArchive {
  int number;
  std::string folder;
};
// The archives it holds, by number: music, sounds, then pictures/NN.
std::vector<SourceArchive> source_archives(const std::string& dir);
// The file of a source folder that becomes entry `key` of archive
// `archive`, as the folder names it: "music/KEY.mp3", "sounds/KEY.wav",
// "pictures/NN/KEY.png".
std::string source_entry_file(int archive, int key);
using Tell = std::function<void(const std::string&)>;
// Checks a source folder as kvo lint checks a game: every script (messages
// name the .txt and its line), every archive as it would be packed, and
// that s_00 and s2_00 are there. Tells each message line.
void lint_source_folder(const std::string& dir, const Tell& tell);
// kvo build SRC -o GAME.
int kvo_build_main(const std::vector<std::string>& args);
// kvo package SRC -o OUT.
int kvo_package_main(const std::vector<std::string>& args);

// What a game's game.ini names: its title (UTF-8 as written, and its CP932
// form) and its icon (a path in pictures/, a PNG picture, and its bytes).
struct GameIdentity {
  bool present = false;
  std::string title, title_cp932;
  std::string icon, icon_bytes;
};
// The icon's file in a built game.
constexpr char game_icon_file[] = "icon.png";
// Reads SRC/game.ini, if there is one: UTF-8 lines title=NAME and
// icon=pictures/...png, # comments and blank lines. Tells each fault as
// "SRC/game.ini:LINE: error: ..." (or warning, for a name it does not know)
// and returns false on an error.
bool read_game_ini(const std::string& source, const std::string& root, GameIdentity* out, const Tell& tell);
// The built game's game.ini: the title in CP932, the icon by its file.
std::string built_game_ini(const GameIdentity& game);
// A desktop entry that plays the game folder `folder` (an absolute path)
// under the game's name and icon; the folder's name and velmora's icon
// where game.ini names none.
std::string desktop_entry(const GameIdentity& game, const std::string& folder);

// kvo build --watch SRC -o GAME: the build, then again after each change of
// the sources, one line a build, until SIGINT or SIGTERM (status 0).
int kvo_watch_main(const std::vector<std::string>& args);

// kvo sys: the system-data file.
// The bytes of a SYS.kvo from NAME=VALUE settings (NAME text_speed_choice,
// effect_choice, audio_off, window_mode, newest_save_slot or an entry
// number 0-49), the others as the game takes them without a file. On a bad
// setting returns false and sets *error.
bool build_system_data(const std::vector<std::string>& settings, std::string* out, std::string* error);
int kvo_sys_main(const std::vector<std::string>& args);

// ------------------------------------------------------------------- JSON

struct JsonValue {
  enum Kind { null, boolean, integer, string, array, object } kind = null;
  long long number = 0;  // integer, boolean
  std::string text;      // string (UTF-8); an integer's digits
  std::vector<JsonValue> items;
  // An object's members in their order: names[i] names values[i].
  std::vector<std::string> names;
  std::vector<JsonValue> values;
  const JsonValue* member(const std::string& name) const;
};
bool parse_json(const std::string& text, JsonValue* out, std::string* error);

// kvo save: slot files.
// A slot file as one JSON object (texts in UTF-8); *complete is false when
// the file ends before its last flag.
std::string dump_save(const std::string& file_bytes, bool* complete);
// The bytes of a slot file from such an object. On bad input returns false
// and sets *error.
bool build_save(const std::string& json, std::string* out, std::string* error);
int kvo_save_main(const std::vector<std::string>& args);
