// The generator's output: pictures as PNG and the commands it runs; a
// failure of either ends the program.
#include <cstdlib>
#include <iostream>

#include "demogen.h"

void save(const Canvas& c, const std::string& path) {
  if (!c.save_png(path)) {
    std::cerr << "demogen: cannot write " << path << "\n";
    std::exit(1);
  }
}

void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::cerr << "demogen: failed: " << command << "\n";
    std::exit(1);
  }
}
