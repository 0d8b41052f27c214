// velmora-icons: writes the program's icon as the PNG files of the desktop's
// icon theme, OUT/NxN/apps/velmora.png for each size the menus ask for.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/common/icon_pixels.h"
#include "platform/common/png_write.h"

namespace {

bool make_folder(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: velmora-icons OUT\n");
    return 2;
  }
  const std::string out = argv[1];
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    const std::string folder = out + "/" + std::to_string(size) + "x" + std::to_string(size);
    const std::string path = folder + "/apps/velmora.png";
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
    draw_program_icon(size, rgba.data());
    if (!make_folder(out) || !make_folder(folder) || !make_folder(folder + "/apps") ||
        !write_rgba_png(path.c_str(), size, size, rgba.data())) {
      std::fprintf(stderr, "velmora-icons: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
