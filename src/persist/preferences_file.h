// The player's preferences file: an INI text of `key = value` lines, the
// values for every game first and then, under a header naming a game
// ("[NAME]" or "[NAME-HASH]", as the player's folder for it is named),
// that game's own, which win.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The most bytes of the file that are read: a larger one is no file of ours.
constexpr size_t preferences_file_limit = 64 << 10;

// What a text says: each row's value (taken into the preference globals,
// rows the command line set left alone) and the line it was found on, -1
// for none. `bare` and `full` are the headers of the game's own section.
void take_preferences_text(const std::string& text, const std::string& bare, const std::string& full);
// The text with a row's line set to its value: the line it came from, or a
// new one at the end of the part for every game.
std::string preferences_text_with(int row);

// Reads the file the platform names, if any, and puts the values into
// effect. A file that is there but cannot be read (a link in its place, one
// too large, not a regular file) is left as it is, and never written.
void load_preferences();
// Writes a row's value into the file, where it came from.
void save_preference(int row);
// The volumes, the scaling and the mute as the preferences want them now.
void apply_preferences();
