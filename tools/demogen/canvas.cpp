// Drawing for the demo generator.
#include "canvas.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/common/png_write.h"

namespace {

// Draws shapes, gradients and text into an in-memory RGB picture and writes it out as a PNG.
// Curved and slanted shapes work out how much of each pixel they cover and pass that, times the
// opacity, to put, which clips and blends through mix. Text takes the same path with the glyphs'
// alpha as cover. Its fonts live in the two globals here, so fonts_open must come before any text
// and fonts_close after the last.
std::string font_path;
std::map<int, TTF_Font*> fonts;

// Opens each size once. A failed open is kept as null too, so that size is not tried again until
// fonts_close empties the map; callers must check for null.
TTF_Font* font(int size) {
  auto it = fonts.find(size);
  if (it != fonts.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(font_path.c_str(), size);
  fonts[size] = f;
  return f;
}

double clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

}  // namespace

// Fontconfig picks the closest match, which may be another font if the named one is not installed.
bool fonts_open() {
  if (TTF_Init() != 0) return false;
  FcInit();
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("IPAGothic:lang=ja"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcChar8* file = nullptr;
  // The string belongs to the match, so it is copied before the pattern is destroyed.
  if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) font_path = reinterpret_cast<char*>(file);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  // Opening one size here proves that SDL_ttf can read the file.
  return !font_path.empty() && font(16) != nullptr;
}

// The fonts must be closed while SDL_ttf is still running, hence before TTF_Quit.
void fonts_close() {
  for (auto& [size, f] : fonts)
    if (f) TTF_CloseFont(f);
  fonts.clear();
  TTF_Quit();
  FcFini();  // what FcInit holds, so that a program drawing in a test leaves nothing behind
}

// t is clamped, so the result stays between a and b. Channels are rounded, not cut: 0 to 255 at t
// = 0.5 gives 128.
Colour mix(Colour a, Colour b, double t) {
  t = clamp01(t);
  auto m = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * t)); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

// A xorshift generator: the same starting state gives the same sequence, and a state of zero would
// stay zero.
uint32_t Random::next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_;
}

Canvas::Canvas(Colour fill) : rgb_(static_cast<size_t>(width) * height * 3) {
  for (size_t i = 0; i < rgb_.size(); i += 3) {
    rgb_[i] = fill.r;
    rgb_[i + 1] = fill.g;
    rgb_[i + 2] = fill.b;
  }
}

Colour Canvas::get(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0};
  const size_t i = (static_cast<size_t>(y) * width + x) * 3;
  return {rgb_[i], rgb_[i + 1], rgb_[i + 2]};
}

// Clips here, so shapes may reach past the picture's edges. An opacity of 1 or more overwrites,
// and one of 0 or less leaves the pixel alone.
void Canvas::put(int x, int y, Colour c, double a) {
  if (x < 0 || y < 0 || x >= width || y >= height || a <= 0) return;
  const size_t i = (static_cast<size_t>(y) * width + x) * 3;
  if (a >= 1) {
    rgb_[i] = c.r;
    rgb_[i + 1] = c.g;
    rgb_[i + 2] = c.b;
    return;
  }
  const Colour m = mix(get(x, y), c, a);
  rgb_[i] = m.r;
  rgb_[i + 1] = m.g;
  rgb_[i + 2] = m.b;
}

void Canvas::vertical_gradient(int y0, int y1, Colour top, Colour bottom) {
  for (int y = std::max(0, y0); y < std::min(height, y1); ++y) {
    // The divisor is one less than the height so that the last row gets exactly `bottom`: five
    // rows take t = 0, 0.25, 0.5, 0.75 and 1. A single row would divide by zero, so it takes
    // `top`.
    const Colour c = mix(top, bottom, y1 - y0 <= 1 ? 0.0 : double(y - y0) / (y1 - y0 - 1));
    for (int x = 0; x < width; ++x) put(x, y, c);
  }
}

// x1 and y1 are exclusive: 0 to 10 paints pixels 0 to 9.
void Canvas::rect(int x0, int y0, int x1, int y1, Colour c, double a) {
  for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(width, x1); ++x) put(x, y, c, a);
}

void Canvas::rounded_rect(int x0, int y0, int x1, int y1, int radius, Colour c, double a) {
  for (int y = std::max(0, y0); y < std::min(height, y1); ++y) {
    for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
      // Distance outside the inner rectangle, for the rounded corners.
      const double dx = std::max({0.0, x0 + radius - (x + 0.5), (x + 0.5) - (x1 - radius)});
      const double dy = std::max({0.0, y0 + radius - (y + 0.5), (y + 0.5) - (y1 - radius)});
      // Cover fades over one pixel around the arc. With radius 10, the corner pixel is 9.5 out
      // both ways, about 13.4 in all, and gets 0; a pixel on a straight edge is 9.5 out and gets
      // 1.
      const double cover = clamp01(radius - std::sqrt(dx * dx + dy * dy) + 0.5);
      put(x, y, c, a * cover);
    }
  }
}

void Canvas::frame(int x0, int y0, int x1, int y1, int t, Colour c, double a) {
  rect(x0, y0, x1, y0 + t, c, a);
  rect(x0, y1 - t, x1, y1, c, a);
  // The sides leave out the top and bottom strips, or a translucent colour would be blended twice
  // in the corners.
  rect(x0, y0 + t, x0 + t, y1 - t, c, a);
  rect(x1 - t, y0 + t, x1, y1 - t, c, a);
}

void Canvas::ellipse(double cx, double cy, double rx, double ry, Colour c, double a) {
  const int x0 = static_cast<int>(std::floor(cx - rx - 1)), x1 = static_cast<int>(std::ceil(cx + rx + 1));
  const int y0 = static_cast<int>(std::floor(cy - ry - 1)), y1 = static_cast<int>(std::ceil(cy + ry + 1));
  const double r = std::min(rx, ry);
  for (int y = std::max(0, y0); y < std::min(height, y1); ++y) {
    for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
      const double nx = (x + 0.5 - cx) / rx, ny = (y + 0.5 - cy) / ry;
      const double d = std::sqrt(nx * nx + ny * ny);
      // (1 - d) * r turns the scaled distance back into pixels from the edge, exactly for a circle
      // and roughly for an ellipse. With radius 10, a pixel centre 9.8 out has cover 0.7.
      put(x, y, c, a * clamp01((1 - d) * r + 0.5));
    }
  }
}

// Fills by the even-odd rule, with four sample lines to a row and exact horizontal cover on each.
// Cover is summed over the row before anything is painted, so each pixel is blended once.
void Canvas::polygon(const std::vector<std::pair<double, double>>& pts, Colour c, double a) {
  if (pts.size() < 3) return;
  double top = pts[0].second, bottom = pts[0].second;
  for (const auto& p : pts) {
    top = std::min(top, p.second);
    bottom = std::max(bottom, p.second);
  }
  const int samples = 4;
  std::vector<double> coverage(width);
  for (int y = std::max(0, static_cast<int>(top)); y <= std::min(height - 1, static_cast<int>(bottom)); ++y) {
    std::fill(coverage.begin(), coverage.end(), 0.0);
    for (int s = 0; s < samples; ++s) {
      const double sy = y + (s + 0.5) / samples;
      std::vector<double> xs;
      for (size_t i = 0; i < pts.size(); ++i) {
        const auto& p = pts[i];
        const auto& q = pts[(i + 1) % pts.size()];
        // Half-open, so a vertex shared by two edges is not counted twice where the outline passes
        // through it, and horizontal edges, which would divide by zero, are skipped.
        if ((p.second <= sy && q.second > sy) || (q.second <= sy && p.second > sy))
          xs.push_back(p.first + (sy - p.second) / (q.second - p.second) * (q.first - p.first));
      }
      std::sort(xs.begin(), xs.end());
      for (size_t i = 0; i + 1 < xs.size(); i += 2) {
        for (int x = std::max(0, static_cast<int>(xs[i])); x <= std::min(width - 1, static_cast<int>(xs[i + 1])); ++x) {
          // A span from 2.25 to 4.5 adds 0.75, 1 and 0.5 of a quarter to pixels 2, 3 and 4.
          const double l = std::max(xs[i], double(x)), r = std::min(xs[i + 1], double(x + 1));
          if (r > l) coverage[x] += (r - l) / samples;
        }
      }
    }
    for (int x = 0; x < width; ++x)
      if (coverage[x] > 0) put(x, y, c, a * clamp01(coverage[x]));
  }
}

void Canvas::line(double x0, double y0, double x1, double y1, double t, Colour c, double a) {
  const double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
  if (len == 0) return;
  // Half the thickness along the normal: (0, 0) to (10, 0) with t = 4 becomes a rectangle from y =
  // -2 to 2, its ends flat at the end points.
  const double nx = -dy / len * t / 2, ny = dx / len * t / 2;
  polygon({{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}}, c, a);
}

void Canvas::glow(double cx, double cy, double r, Colour c, double a) {
  for (int y = std::max(0, static_cast<int>(cy - r)); y < std::min(height, static_cast<int>(cy + r) + 1); ++y) {
    for (int x = std::max(0, static_cast<int>(cx - r)); x < std::min(width, static_cast<int>(cx + r) + 1); ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / r;
      // Squared falloff: halfway out, a quarter of the opacity is left.
      if (d < 1) put(x, y, c, a * (1 - d) * (1 - d));
    }
  }
}

// Returns the width drawn in pixels, or 0 if nothing could be rendered.
int Canvas::text(int x, int y, int size, const std::string& utf8, Colour c, double a) {
  TTF_Font* f = font(size);
  if (!f || utf8.empty()) return 0;
  // Rendered in white because only the alpha is used; the colour comes from c.
  SDL_Surface* s = TTF_RenderUTF8_Blended(f, utf8.c_str(), SDL_Color{255, 255, 255, 255});
  if (!s) return 0;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  if (!argb) return 0;
  for (int row = 0; row < argb->h; ++row) {
    // Rows are stepped by pitch, in bytes, since a surface's rows may be padded.
    const uint32_t* line =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + row * argb->pitch);
    for (int col = 0; col < argb->w; ++col) put(x + col, y + row, c, a * (line[col] >> 24) / 255.0);
  }
  const int w = argb->w;
  SDL_FreeSurface(argb);
  return w;
}

int Canvas::shadowed_text(int x, int y, int size, const std::string& utf8, Colour c) {
  // The shadow goes first so that the text covers it; the returned width leaves out its offset.
  text(x + 2, y + 2, size, utf8, {20, 20, 30}, 0.8);
  return text(x, y, size, utf8, c);
}

int Canvas::text_width(int size, const std::string& utf8) {
  TTF_Font* f = font(size);
  int w = 0, h = 0;
  if (f) TTF_SizeUTF8(f, utf8.c_str(), &w, &h);
  return w;
}

// The writer is handed four bytes a pixel, blue first, with the picture's top row last.
bool Canvas::save_png(const std::string& path) const {
  std::vector<uint8_t> bgra(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const size_t from = (static_cast<size_t>(y) * width + x) * 3;
      const size_t to = (static_cast<size_t>(height - 1 - y) * width + x) * 4;  // rows bottom-up
      bgra[to] = rgb_[from + 2];
      bgra[to + 1] = rgb_[from + 1];
      bgra[to + 2] = rgb_[from];
      bgra[to + 3] = 0;
    }
  }
  return write_surface_png(path.c_str(), bgra.data()) == 1;
}

// The mask gets the same shape and opacity in white, so both must be given identical geometry to
// stay aligned.
void MaskedPicture::ellipse(double cx, double cy, double rx, double ry, Colour c, double a) {
  picture.ellipse(cx, cy, rx, ry, c, a);
  mask.ellipse(cx, cy, rx, ry, {255, 255, 255}, a);
}

void MaskedPicture::polygon(const std::vector<std::pair<double, double>>& points, Colour c, double a) {
  picture.polygon(points, c, a);
  mask.polygon(points, {255, 255, 255}, a);
}

void MaskedPicture::rounded_rect(int x0, int y0, int x1, int y1, int radius, Colour c, double a) {
  picture.rounded_rect(x0, y0, x1, y1, radius, c, a);
  // The corners' partial cover goes into the mask as well, which keeps its edge as soft as the
  // picture's.
  mask.rounded_rect(x0, y0, x1, y1, radius, {255, 255, 255}, a);
}
