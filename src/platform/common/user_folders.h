// Where a game keeps what it writes when its own folder cannot be written
// (an installed game, a read-only medium): the save and settings files go
// to $XDG_DATA_HOME/velmora/GAME (default ~/.local/share/velmora/GAME), the
// scratch files (the music piece) to $XDG_RUNTIME_DIR/velmora-GAME, or to
// a private folder in /tmp made for the run. GAME is the game folder's name,
// a dash and 8 hex digits of a hash of its real path: the same folder finds
// its saves again, two folders of one name keep theirs apart.
//
// Only the player's files are redirected: SAVEnn.kvo and SYS.kvo to the
// data folder, play.mp3 to the scratch folder; the game's own files
// (archives, scripts) are read from the game folder alone, and the game
// folder is never written then. A player's file is read from the user's
// folder once a copy is there, else from the game folder.
#pragma once

#include <string>

// Makes every missing folder of path (mode 0700). True when path is a folder.
bool make_folders(const std::string& path);
// A directory of this user's, itself and not a link, that no one else may
// write to.
bool is_private_folder(const std::string& path);
// $HOME, else the user's home in the password file; empty for none.
std::string home_folder();

// GAME for the current directory, and the folder of the player's files for
// it, $XDG_DATA_HOME/velmora/GAME (empty when there is no home folder).
std::string game_folder_name();
std::string game_data_folder();

// path, made when missing, when it is a folder of this user's that no one
// else can write to (it is looked at itself, not through a link); else a
// private folder made in /tmp for the run, said once on stderr; "" when
// none could be made. The same path gives the same answer all the run.
std::string own_folder(const std::string& path);

// Whether name is a player's file: SAVEnn.kvo, SYS.kvo or play.mp3.
bool is_player_file(const char* name);

// Looks at the current directory, the game folder: when it can be written,
// nothing is redirected and this returns false. Otherwise it makes the
// user's folders, redirects the writes there and returns true, with the
// line to tell the player in *message (where the saves go, or that they
// cannot be kept at all when no folder could be made).
bool choose_user_folders(std::string* message);

// Where the file `name` is written (and deleted); name itself when nothing
// is redirected.
std::string user_write_path(const char* name);
// Where the file `name` is read from.
std::string user_read_path(const char* name);
