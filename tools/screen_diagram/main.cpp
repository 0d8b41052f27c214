// screen-diagram: a screen as the engine showed it, with the hit regions
// it had set drawn over it, each outlined and labelled with its number.
// The shot and the regions come from one replay, so the picture shows the
// numbers the engine uses.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "canvas.h"
#include "platform/platform.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return in ? text.str() : std::string();
}

struct Region {
  int index, left, top, right, bottom;
};

// The regions in use in a replay's state file ("hit_regions": [[l, t, r, b], ...]);
// an unused region holds 999.
std::vector<Region> regions_of(const std::string& state) {
  std::vector<Region> found;
  size_t p = state.find("\"hit_regions\"");
  if (p == std::string::npos || (p = state.find("[[", p)) == std::string::npos) return found;
  const size_t end = state.find("]]", p);
  for (int index = 0; (p = state.find('[', p + 1)) < end; ++index) {
    Region r{index, 0, 0, 0, 0};
    if (std::sscanf(state.c_str() + p, "[%d, %d, %d, %d]", &r.left, &r.top, &r.right, &r.bottom) != 4) break;
    if (r.left != 999) found.push_back(r);
  }
  return found;
}

// The picture read, for the life of the process as every surface is.
Surface* picture;

constexpr Colour outline_colours[] = {{255, 64, 64}, {64, 224, 64}, {80, 160, 255}, {255, 200, 0}, {255, 80, 255}};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: screen-diagram SHOT.png STATE.json OUT.png\n";
    return 2;
  }
  const std::string shot = slurp(argv[1]), state = slurp(argv[2]);
  picture = surface_create();
  if (shot.empty() || !plat_decode_picture(reinterpret_cast<const uint8_t*>(shot.data()), shot.size(), picture)) {
    std::cerr << "screen-diagram: cannot read the picture " << argv[1] << "\n";
    return 1;
  }
  if (state.empty()) {
    std::cerr << "screen-diagram: cannot read the state " << argv[2] << "\n";
    return 1;
  }
  // The screen, darkened a little so that the outlines stand out; the
  // surface's rows are bottom-up, blue-green-red-spare.
  Canvas canvas;
  for (int y = 0; y < Canvas::height; ++y)
    for (int x = 0; x < Canvas::width; ++x) {
      const uint8_t* p = picture->pixels + (static_cast<size_t>(Canvas::height - 1 - y) * Canvas::width + x) * 4;
      canvas.put(x, y, mix({p[2], p[1], p[0]}, {0, 0, 0}, 0.35));
    }
  if (!fonts_open()) {
    std::cerr << "screen-diagram: no font for the labels\n";
    return 1;
  }
  for (const Region& r : regions_of(state)) {
    const Colour c = outline_colours[r.index % (sizeof outline_colours / sizeof outline_colours[0])];
    // Regions count their right and bottom edges in.
    canvas.frame(r.left, r.top, r.right + 1, r.bottom + 1, 2, c);
    canvas.shadowed_text(r.left + 4, r.top + 3, 14, std::to_string(r.index), c);
  }
  fonts_close();
  if (!canvas.save_png(argv[3])) {
    std::cerr << "screen-diagram: cannot write " << argv[3] << "\n";
    return 1;
  }
  return 0;
}
