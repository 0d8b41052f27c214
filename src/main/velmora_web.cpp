// velmora in a web page: the game whose files the page has put in /game,
// the player's files in the browser's storage under /player.
#include <cstdio>
#include <string>

#include "platform/common/player_files.h"
#include "platform/common/user_folders.h"
#include "platform/web/web.h"
#include "shell/shell.h"

int main() {
  // The page's script has fetched the game into /game, left it read-only so
  // that the player's files go to the data folder, and loaded the browser's
  // storage into /player, where XDG_DATA_HOME and XDG_CONFIG_HOME point.
  if (!plat_set_current_directory("/game")) {
    std::fprintf(stderr, "velmora: the page holds no game\n");
    return 1;
  }
  char found[script_file_name_size];
  if (!plat_game_file_path(".", start_script, found, sizeof found)) {
    std::fprintf(stderr, "velmora: the page's game has no %s\n", start_script);
    return 1;
  }
  user_folder = game_data_folder();
  screenshot_folder = default_screenshot_folder();
  preferences_file = default_preferences_file();
  std::string where;
  choose_user_folders(&where);
  web_keep_player_files("/player");
  if (!web_start_video()) {
    std::fprintf(stderr, "velmora: the page has no canvas to draw on\n");
    return 1;
  }
  const int code = WinMain(show_normal);
  plat_close_backend();
  return code;
}
