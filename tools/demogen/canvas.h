// Drawing for the demo generator: an 800x600 RGB picture with the few
// shapes the demo's pictures are made of, text through the system's
// Japanese font, and PNG output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Colour {
  uint8_t r, g, b;
};

Colour mix(Colour a, Colour b, double t);  // t 0 gives a, 1 gives b

class Canvas {
 public:
  static constexpr int width = 800;
  static constexpr int height = 600;

  explicit Canvas(Colour fill = {0, 0, 0});

  Colour get(int x, int y) const;
  // Lays colour c over pixel (x, y) with opacity a (0-1); outside is ignored.
  void put(int x, int y, Colour c, double a = 1.0);

  void vertical_gradient(int y0, int y1, Colour top, Colour bottom);
  void rect(int x0, int y0, int x1, int y1, Colour c, double a = 1.0);  // x1, y1 exclusive
  void rounded_rect(int x0, int y0, int x1, int y1, int radius, Colour c, double a = 1.0);
  void frame(int x0, int y0, int x1, int y1, int thickness, Colour c, double a = 1.0);
  // Anti-aliased ellipse.
  void ellipse(double cx, double cy, double rx, double ry, Colour c, double a = 1.0);
  // Filled polygon (even-odd), with 4x vertical supersampling of edges.
  void polygon(const std::vector<std::pair<double, double>>& points, Colour c, double a = 1.0);
  void line(double x0, double y0, double x1, double y1, double thickness, Colour c, double a = 1.0);
  // Soft round glow: opacity a at the centre falling to 0 at radius r.
  void glow(double cx, double cy, double r, Colour c, double a);

  // UTF-8 text with its top-left at (x, y); returns its width in pixels.
  int text(int x, int y, int size, const std::string& utf8, Colour c, double a = 1.0);
  // The same with a 2-pixel dark shadow.
  int shadowed_text(int x, int y, int size, const std::string& utf8, Colour c);
  static int text_width(int size, const std::string& utf8);

  bool save_png(const std::string& path) const;

 private:
  std::vector<uint8_t> rgb_;
};

// A picture and the mask that goes with it (white = the picture shows):
// every shape drawn on the pair paints the picture and opens the mask.
struct MaskedPicture {
  Canvas picture;
  Canvas mask{{0, 0, 0}};
  void ellipse(double cx, double cy, double rx, double ry, Colour c, double a = 1.0);
  void polygon(const std::vector<std::pair<double, double>>& points, Colour c, double a = 1.0);
  void rounded_rect(int x0, int y0, int x1, int y1, int radius, Colour c, double a = 1.0);
};

// A deterministic pseudo-random sequence, so the demo is the same on every build.
class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed) {}
  uint32_t next();
  double unit() { return next() / 4294967296.0; }
  int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }

 private:
  uint32_t state_;
};

bool fonts_open();
void fonts_close();
