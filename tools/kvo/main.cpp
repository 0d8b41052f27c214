// kvo: the authoring tool.
#include <iostream>
#include <string>
#include <vector>

#include "kvo.h"
#include "new_game/new_game.h"

namespace {

// Takes the first command-line argument as a verb and hands the rest to that verb's own entry
// function, whose return value becomes the exit status. Help and version are answered here, before
// the dispatch. Checking the remaining arguments is left to the verb functions, so this text has
// to be kept in step with what they accept.
const char usage[] =
    "usage: kvo new DIR                  write a small playable game's source folder\n"
    "       kvo build SRC -o GAME        build a game folder from a source folder and check it\n"
    "       kvo package SRC -o OUT       build a new game folder for players (OUT.tar.gz or\n"
    "                                    OUT.zip: an archive of one)\n"
    "       kvo package --web SRC -o DIR build a new folder DIR to put on a web host: the\n"
    "                                    game in DIR/game beside the browser build's page\n"
    "                                    (make web; VELMORA_WEB_PAGE names another)\n"
    "       kvo build --watch SRC -o GAME\n"
    "                                    build, then build again on every change of SRC, one\n"
    "                                    line a build, until interrupted\n"
    "       kvo script build IN -o OUT   build a script file from UTF-8 source\n"
    "       kvo script dump IN           print a script file as UTF-8\n"
    "       kvo archive pack -o NN.kvo KEY=FILE...\n"
    "       kvo archive pack DIR -o NN.kvo\n"
    "       kvo archive list NN.kvo\n"
    "       kvo archive extract NN.kvo DIR\n"
    "       kvo lint DIR                 check a game folder: its scripts, archives and what\n"
    "                                    they name of each other\n"
    "       kvo lint SRC                 check a source folder (scripts/, pictures/, music/,\n"
    "                                    sounds/) as the game it builds\n"
    "       kvo lint FILE...             check scripts (built .kvo files or UTF-8 sources)\n"
    "       kvo sys write -o SYS.kvo [NAME=VALUE...]\n"
    "                                    write a system-data file; NAME is text_speed_choice,\n"
    "                                    effect_choice, audio_off, window_mode, newest_save_slot\n"
    "                                    or an entry number 0-49\n"
    "       kvo sys dump SYS.kvo         print a system-data file as NAME=VALUE lines\n"
    "       kvo save dump SAVE01.kvo     print a slot file as JSON\n"
    "       kvo save write JSON -o SAVE01.kvo\n"
    "                                    write a slot file from such JSON\n"
    "       kvo --version                print the version\n"
    "       kvo --help                   print this text\n";

}  // namespace

int main(int argc, char** argv) {
  // Leaves out the program name, so args[0] is the first word the user typed.
  std::vector<std::string> args(argv + 1, argv + argc);
  // A bare "kvo" prints the same text as --help but returns 2, the status for wrong usage, so a
  // script can tell it from a request for help.
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    std::cout << usage;
    return args.empty() ? 2 : 0;
  }
  if (args[0] == "--version") {
    std::cout << "kvo " VELMORA_VERSION "\n";
    return 0;
  }
  // This must be a copy made before the erase: the erase moves the next argument into args[0], and
  // a reference would then name that one. For "kvo script dump IN" the verb function receives
  // {"dump", "IN"}.
  const std::string verb = args[0];
  args.erase(args.begin());
  if (verb == "new") return kvo_new_main(args);
  // The --watch word stays in args, because kvo_watch_main checks for it at args[0] and counts it
  // among its four arguments.
  if (verb == "build") return !args.empty() && args[0] == "--watch" ? kvo_watch_main(args) : kvo_build_main(args);
  if (verb == "package") return kvo_package_main(args);
  if (verb == "script") return kvo_script_main(args);
  if (verb == "archive") return kvo_archive_main(args);
  if (verb == "lint") return kvo_lint_main(args);
  if (verb == "sys") return kvo_sys_main(args);
  if (verb == "save") return kvo_save_main(args);
  std::cerr << "kvo: unknown verb " << verb << "\n" << usage;
  return 2;
}
