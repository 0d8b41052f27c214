/*
 * Assembles a small playable game in a folder and composes the mouse events that save and load in
 * it. save_fixture_game writes the picture archives, the audio archives and the script. save_into
 * and load_from share through_menu and differ only in the height of the menu button they click.
 */
#include "support/save_fixture.h"

#include <vector>

#include "support/audio_fixture.h"
#include "support/fixture.h"
#include "support/pictures.h"

const char save_fixture_script[] =
    "#SYS_LOAD\r\n"
    "#BGM_PLAY 3\r\n"
    "#LOAD_BACK_CG 1 1\r\n"
    "#CG_COPY 0\r\n"
    "#FLAG_COPY 7 42\r\n"
    "First, page.#A\r\n"
    "#LOAD_EVENT_CG 30 1 1\r\n"
    "#CG_COPY 0\r\n"
    "Event page.#A\r\n"
    "#LOAD_BACK_CG 2 1\r\n"
    "#CG_COPY 0\r\n"
    "{#SELECT 2\r\n"
    "Left, go\r\n"
    "Right\r\n"
    "/#FLAG_COPY 20 1\r\n"
    "Left page.#A\r\n"
    "/#FLAG_COPY 20 2\r\n"
    "Right page.#A\r\n"
    "}\r\n"
    "Last page.#A\r\n";

void save_fixture_game(const GameFolder& game, const std::string& script) {
  std::vector<ArchiveInput> screens;
  for (int key = 1; key <= 8; ++key) {
    // Gives each of the eight screens its own grey, from 20 to 160, so that a pixel tells which
    // key was drawn.
    const uint8_t v = static_cast<uint8_t>(key * 20);
    screens.push_back({key, flat_bmp(800, 600, v, v, v), "menu"});
  }
  // The slot screens: a mask that keeps the picture in the middle, and the
  // pictures themselves, save blue and load green.
  const std::string mask = bmp_of(800, 600, [](int x, int y) {
    // The bounds are exclusive: white covers x 151 to 699 and y 151 to 449, and the rest is black.
    const uint8_t m = x > 150 && x < 700 && y > 150 && y < 450 ? 255 : 0;
    return RgbColour{m, m, m};
  });
  screens.push_back({33, mask, "load mask"});
  screens.push_back({34, flat_bmp(800, 600, 20, 90, 20), "load"});
  screens.push_back({35, mask, "save mask"});
  screens.push_back({36, flat_bmp(800, 600, 20, 20, 90), "save"});
  write_archive(game, 14, screens);
  write_archive(game, 11,
                {{1, flat_bmp(800, 600, 200, 120, 60), "back 1"}, {2, flat_bmp(800, 600, 60, 120, 200), "back 2"}});
  write_archive(game, 30, {{1, flat_bmp(800, 600, 250, 250, 200), "event"}});
  write_audio_archives(game);
  game.script("s_00.kvo", script.empty() ? save_fixture_script : script);
}

// Slots count from 1 and fill two columns of six, top to bottom. Slot 8 has index 7, so it is in
// the second column, second row: x = 455 + 60 = 515 and y = 180 + 36 + 12 = 228.
int slot_x(int slot) { return ((slot - 1) / 6 == 0 ? 178 : 455) + 60; }
int slot_y(int slot) { return 180 + 36 * ((slot - 1) % 6) + 12; }

namespace {

std::string through_menu(int button_y, int slot) {
  // The answer is queued before the slot is clicked, so that it is already there when the question
  // comes up.
  return "rclick 10 10\nclick 560 " + std::to_string(button_y) + "\nanswer yes\nclick " + std::to_string(slot_x(slot)) +
         " " + std::to_string(slot_y(slot)) + "\n";
}

}  // namespace

std::string save_into(int slot) { return through_menu(205, slot); }
std::string load_from(int slot) { return through_menu(252, slot); }
