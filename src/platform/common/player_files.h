// Where the player's own files for a game go, the text log, and
// screenshots: what the backends share of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The folder of the player's files for this game; empty for none.
extern std::string user_folder;
// Whether path names a file in the player's own folder, as
// plat_user_file_path gives it.
bool in_user_folder(const std::string& path);
// The player's preferences file; empty for none (a replay not told of one).
extern std::string preferences_file;
// $XDG_CONFIG_HOME/velmora/preferences.ini, else ~/.config/velmora/...;
// empty without a home folder.
std::string default_preferences_file();
// The folder screenshots are written to; empty for none.
extern std::string screenshot_folder;

// $XDG_PICTURES_DIR/velmora from user-dirs.dirs, else ~/Pictures/velmora.
std::string default_screenshot_folder();
// Opens the text log: a file appended to, or "-" for the standard output.
// Returns false when the file cannot be opened, or is a FIFO no one reads.
// From then on SIGPIPE is ignored.
bool open_text_log(const std::string& path);
// Writes the picture into screenshot_folder as GAME-STAMP.png. Returns 1
// when it was written, and says where on stderr; the file's name goes to
// name as plat_save_screenshot gives it.
int write_screenshot(const uint8_t* pixels, const std::string& stamp, char* name, size_t size);
