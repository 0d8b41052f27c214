// Test support: a small game for the save and load screens, and the clicks
// that drive them.
#pragma once

#include <string>

class GameFolder;

// The game: settings loaded, music 3 playing, a background, a page with a
// comma, a page over an event picture, two choices (the first with a comma)
// that set flag 20 to 1 or 2, and a page after them. The menu's and the
// slot screens' pictures are in archive 14. `script` replaces s_00.kvo.
void save_fixture_game(const GameFolder& game, const std::string& script = "");
extern const char save_fixture_script[];

// Events: the menu opened, its save (or load) button, Yes queued, slot s.
std::string save_into(int slot);
std::string load_from(int slot);
// The centre of slot s's label.
int slot_x(int slot);
int slot_y(int slot);
