// velmora: the game in the current directory, in a window on the desktop.
#include <cstdio>
#include <cstring>

#include "shell/shell.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("velmora 0.1\n");
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0) {
      std::printf(
          "usage: velmora\n"
          "Plays the game whose files (s_00.kvo, the numbered archives, ...) are in the\n"
          "current directory, in an 800x600 window. Other arguments are ignored.\n"
          "  --version  print the version and exit\n"
          "  --help     print this text and exit\n");
      return 0;
    }
  }
  const int code = WinMain(1, 0, "", show_normal);
  plat_close_backend();
  return code;
}
