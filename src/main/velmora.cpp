// velmora: the game in a folder, in a window on the desktop.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/preferences.h"
#include "core/state.h"
#include "display/display.h"
#include "platform/common/player_files.h"
#include "platform/common/user_folders.h"
#include "platform/desktop/video.h"
#include "shell/shell.h"

namespace {

// Turns the command line into settings, checks that the folder holds a game, starts the desktop
// video and hands over to WinMain, whose result becomes the exit code. The steps in main build on
// each other: the folder is entered before the game is looked for in ".", and the display is
// opened before the window scale is fitted to it. A bad option ends with 2 and a failed start with
// 1, each with a message on the standard error. The ranges named in usage are checked by hand in
// the option loop, so the two have to change together.
const char usage[] =
    "usage: velmora [--scale N] [--full-screen=scaled|mode] [--skip-unread]\n"
    "               [--auto-delay MS] [--text-log FILE|-] [--start SCRIPT[:*LABEL:]]\n"
    "               [--dev] [GAME_DIR]\n"
    "Plays the game whose files (s_00.kvo, the numbered archives, ...) are in GAME_DIR\n"
    "(default: the current folder), in an 800x600 window.\n"
    "  --scale N                 show the window N times as large (1-4, default 1),\n"
    "                            every pixel an N x N block\n"
    "  --full-screen=scaled      make full screen by a window covering the desktop at\n"
    "                            its own resolution, the picture scaled to fit\n"
    "  --full-screen=mode        make full screen only by switching the display to\n"
    "                            800x600; where it has no such mode, stay in the window\n"
    "                            (default: the switch where the display offers the\n"
    "                            mode, else the covering window)\n"
    "  --skip-unread             let Ctrl held skip pages not read yet too\n"
    "  --auto-delay MS           the auto mode's pause before a page turns, plus 60 ms\n"
    "                            a character (default 1500)\n"
    "  --text-log FILE|-         append each page and each set of choices, as UTF-8\n"
    "                            lines, to FILE or the standard output\n"
    "  --start SCRIPT[:*LABEL:]  begin at script SCRIPT (.kvo may be left out), behind\n"
    "                            its label *LABEL: if given, with every flag 0 and the\n"
    "                            settings of SYS.kvo, to try one scene\n"
    "  --dev                     let F5 reload the scene (as --start does): the script\n"
    "                            file is read again and played from its last label\n"
    "  --version                 print the version and exit\n"
    "  --help                    print this text and exit\n"
    "Keys: Alt+Enter switches between full screen and the window; Ctrl+C copies the\n"
    "text on screen; the mouse wheel opens and pages the backlog; Ctrl held skips\n"
    "pages already read, Tab switches skipping on and off, A the auto mode; H or the\n"
    "middle button hides the message window; S or Print saves a screenshot; with\n"
    "--start or --dev, F5 reloads the script file while a page or choices wait; P or\n"
    "F1 opens the preferences screen (the file $XDG_CONFIG_HOME/velmora/preferences.ini).\n"
    "PageUp or Backspace goes back a page (or back over choices, to choose again;\n"
    "in the backlog, back to the page shown), PageDown turns the page; Q saves to\n"
    "the quick slot, L loads it.\n"
    "A game controller: A click, B right click, D-pad and left stick pointer, RB skip,\n"
    "LB backlog, Y back a page, X preferences, Start menu, Back hide.\n";

// Returns the exit code, so that main can report and leave in one statement. The usage text goes
// to the standard error here, but to the standard output for --help.
int bad_usage(const std::string& message) {
  std::fprintf(stderr, "velmora: %s\n%s", message.c_str(), usage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char* game_dir = nullptr;
  std::string text_log_path;
  int scale = 1;
  // Options take effect from left to right: --version or --help ends the run at once, so a mistake
  // before it is still reported and one behind it is not seen.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--version") {
      // The version is joined to the text as an adjacent literal, so VELMORA_VERSION must be
      // defined as a string literal.
      std::printf("velmora " VELMORA_VERSION "\n");
      return 0;
    }
    if (a == "--help" || a == "-h") {
      std::printf("%s", usage);
      return 0;
    }
    if (a == "--scale" || a.rfind("--scale=", 0) == 0) {
      std::string value;
      if (a == "--scale") {
        // Checked before ++i, which would otherwise step onto the null pointer that ends argv.
        if (i + 1 >= argc) return bad_usage("--scale needs N");
        value = argv[++i];
      } else {
        value = a.substr(8);
      }
      // The length test comes first, so an empty value never reaches value[0], and "12" is refused
      // rather than read as 1.
      if (value.size() != 1 || value[0] < '1' || value[0] > '4') return bad_usage("--scale takes 1, 2, 3 or 4");
      scale = value[0] - '0';
    } else if (a == "--skip-unread") {
      skip_unread_pages = 1;
    } else if (a == "--auto-delay") {
      char* end = nullptr;
      // With no value behind the option, ms is -1 and end stays null, which the next line refuses.
      // "250ms" leaves end at the "m" and is refused too, and a number too big for long is clamped
      // by strtol to one above the limit.
      const long ms = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : -1;
      if (ms < 0 || ms > 600000 || !end || *end != 0) return bad_usage("--auto-delay needs MS (0-600000)");
      auto_delay_ms = static_cast<int>(ms);
      // Marks the row as set here, so that take_preferences_text leaves the value alone when the
      // preferences file names the same key.
      preference_from_command_line[preference_row_of("auto_delay_ms")] = true;
      ++i;
    } else if (a == "--text-log") {
      if (i + 1 >= argc) return bad_usage("--text-log needs FILE or -");
      text_log_path = argv[++i];
    } else if (a == "--start") {
      // The bounds test has to stand first, as set_start_point is given argv[i + 1].
      if (i + 1 >= argc || !set_start_point(argv[i + 1])) return bad_usage("--start needs SCRIPT or SCRIPT:*LABEL:");
      ++i;
    } else if (a == "--dev") {
      dev_mode = 1;
    } else if (a == "--full-screen=scaled") {
      full_screen_form = full_screen_scaled_only;
    } else if (a == "--full-screen=mode") {
      full_screen_form = full_screen_mode_only;
    } else if (a.rfind("--full-screen", 0) == 0) {
      // Catches the bare option and any other ending; the two valid spellings are compared above,
      // because this prefix fits them as well.
      return bad_usage("--full-screen takes =scaled or =mode");
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" is one character long, so it passes this test and is taken as GAME_DIR.
      return bad_usage("unknown option " + a);
    } else if (game_dir) {
      return bad_usage("more than one GAME_DIR");
    } else {
      game_dir = argv[i];
    }
  }
  // Without GAME_DIR the current folder stays as it is. The text log is opened only after this
  // change of folder.
  if (game_dir && !plat_set_current_directory(game_dir)) {
    std::fprintf(stderr, "velmora: cannot open the folder %s\n", game_dir);
    return 1;
  }
  if (!text_log_path.empty() && !open_text_log(text_log_path)) {
    std::fprintf(stderr, "velmora: cannot open the text log %s\n", text_log_path.c_str());
    return 1;
  }
  user_folder = game_data_folder();
  preferences_file = default_preferences_file();
  screenshot_folder = default_screenshot_folder();
  char found[script_file_name_size];
  // Only the answer counts here; the path written to found is not used again. Asking before the
  // display is opened lets a wrong folder be reported even where there is no desktop.
  if (!plat_game_file_path(".", start_script, found, sizeof found)) {
    std::fprintf(stderr, "velmora: no game in %s: it has no %s\n", game_dir ? game_dir : "the current folder",
                 start_script);
    return 1;
  }
  if (!desktop_start_video()) {
    std::fprintf(stderr,
                 "velmora: no display: neither DISPLAY nor WAYLAND_DISPLAY names a desktop that answers; "
                 "to run a game without one, use velmora-replay --game DIR\n");
    return 1;
  }
  std::string where;
  if (choose_user_folders(&where)) std::fprintf(stderr, "velmora: %s\n", where.c_str());
  int desktop_width, desktop_height;
  const int fitting = desktop_fitting_scale(scale, &desktop_width, &desktop_height);
  // Too large a scale is no error: if 4 is asked for and 2 fits, the player is told and the game
  // goes on at 2.
  if (fitting < scale) {
    std::fprintf(stderr, "velmora: --scale %d does not fit the %dx%d desktop; showing --scale %d\n", scale,
                 desktop_width, desktop_height, fitting);
    scale = fitting;
  }
  plat_set_window_scale(scale);
  // The result is held back so that the backend is closed before main returns it.
  const int code = WinMain(show_normal);
  plat_close_backend();
  return code;
}
