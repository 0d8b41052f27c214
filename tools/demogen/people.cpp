// The demo's two characters. Every picture of a character shares one
// silhouette, so picture 0 of the archive, the mask, fits all of them.
#include <algorithm>

#include "demogen.h"

namespace {

struct Look {
  Colour hair, skin, uniform, accent;
  bool long_hair;
};

enum Face { calm, smile, surprised };

void body(MaskedPicture& p, const Look& k, double cx) {
  const double top = 285;
  if (k.long_hair)  // hair falling behind the shoulders
    p.polygon({{cx - 88, 190}, {cx + 88, 190}, {cx + 100, 430}, {cx - 100, 430}}, k.hair);
  p.polygon({{cx - 22, 250}, {cx + 22, 250}, {cx + 24, top + 10}, {cx - 24, top + 10}}, k.skin);  // neck
  p.polygon(
      {{cx - 120, 600}, {cx - 110, top + 40}, {cx - 60, top}, {cx + 60, top}, {cx + 110, top + 40}, {cx + 120, 600}},
      k.uniform);
  // collar and tie or ribbon
  p.picture.polygon(
      {{cx - 60, top}, {cx, top + 70}, {cx + 60, top}, {cx + 40, top - 2}, {cx, top + 40}, {cx - 40, top - 2}},
      {240, 240, 245});
  p.picture.polygon({{cx - 26, top + 48},
                     {cx, top + 66},
                     {cx + 26, top + 48},
                     {cx + 22, top + 86},
                     {cx, top + 72},
                     {cx - 22, top + 86}},
                    k.accent);
  p.picture.line(cx - 104, top + 60, cx - 112, 600, 3, mix(k.uniform, {0, 0, 0}, 0.35));
  p.picture.line(cx + 104, top + 60, cx + 112, 600, 3, mix(k.uniform, {0, 0, 0}, 0.35));
}

void head(MaskedPicture& p, const Look& k, double cx, Face face) {
  const double cy = 185;
  p.ellipse(cx, cy, 70, 82, k.skin);
  // hair: a cap over the top of the head and a fringe
  p.picture.polygon({{cx - 76, cy + 10},
                     {cx - 70, cy - 60},
                     {cx, cy - 96},
                     {cx + 70, cy - 60},
                     {cx + 76, cy + 10},
                     {cx + 60, cy - 30},
                     {cx + 20, cy - 42},
                     {cx - 10, cy - 26},
                     {cx - 50, cy - 36}},
                    k.hair);
  p.mask.polygon({{cx - 76, cy + 10}, {cx - 70, cy - 60}, {cx, cy - 96}, {cx + 70, cy - 60}, {cx + 76, cy + 10}},
                 {255, 255, 255});
  p.picture.ellipse(cx - 30, cy - 70, 18, 8, mix(k.hair, {255, 255, 255}, 0.35));  // shine
  const Colour eye = mix(k.hair, {0, 0, 0}, 0.4);
  if (face == smile) {
    for (int s : {-1, 1}) {
      p.picture.line(cx + s * 26 - 12, cy + 12, cx + s * 26, cy + 4, 4, eye);
      p.picture.line(cx + s * 26, cy + 4, cx + s * 26 + 12, cy + 12, 4, eye);
    }
  } else {
    const double open = face == surprised ? 17 : 13;
    for (int s : {-1, 1}) {
      p.picture.ellipse(cx + s * 26, cy + 8, 10, open, eye);
      p.picture.ellipse(cx + s * 26 + 3, cy + 3, 3.5, 4, {255, 255, 255});
    }
  }
  p.picture.ellipse(cx - 44, cy + 34, 12, 6, {250, 150, 150}, 0.5);  // cheeks
  p.picture.ellipse(cx + 44, cy + 34, 12, 6, {250, 150, 150}, 0.5);
  const Colour mouth{180, 80, 80};
  if (face == smile) {
    p.picture.polygon({{cx - 16, cy + 44}, {cx + 16, cy + 44}, {cx, cy + 58}}, mouth);
  } else if (face == surprised) {
    p.picture.ellipse(cx, cy + 50, 8, 10, mouth);
  } else {
    p.picture.line(cx - 10, cy + 50, cx + 10, cy + 50, 3, mouth);
  }
  if (k.long_hair)  // a ribbon
    p.polygon({{cx + 40, cy - 70}, {cx + 80, cy - 92}, {cx + 76, cy - 50}, {cx + 58, cy - 66}}, k.accent);
}

// A dark line around the figure, so that it stands out from any background:
// the mask grows by `r` pixels and the picture is dark where it grew.
void outline(MaskedPicture& p, int r, Colour ink) {
  const Canvas before = p.mask;
  int left = Canvas::width, right = -1, top = Canvas::height, bottom = -1;  // where the figure is
  for (int y = 0; y < Canvas::height; ++y) {
    for (int x = 0; x < Canvas::width; ++x) {
      if (before.get(x, y).r == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  for (int y = std::max(0, top - r); y <= std::min(Canvas::height - 1, bottom + r); ++y) {
    for (int x = std::max(0, left - r); x <= std::min(Canvas::width - 1, right + r); ++x) {
      if (before.get(x, y).r == 255) continue;
      int grown = 0;
      for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
          if (dx * dx + dy * dy <= r * r) grown = std::max<int>(grown, before.get(x + dx, y + dy).r);
      const int m = before.get(x, y).r;
      if (grown <= m) continue;
      p.picture.put(x, y, mix(ink, p.picture.get(x, y), double(m) / grown));
      p.mask.put(x, y, {uint8_t(grown), uint8_t(grown), uint8_t(grown)});
    }
  }
}

MaskedPicture character(const Look& k, Face face) {
  MaskedPicture p{Canvas({0, 0, 0})};
  body(p, k, 400);
  head(p, k, 400, face);
  outline(p, 3, mix(k.hair, {0, 0, 0}, 0.6));
  return p;
}

void draw(const Look& k, int archive, const std::string& dir) {
  const std::string base = dir + "/" + std::to_string(archive) + "/";
  MaskedPicture first = character(k, calm);
  save(first.mask, base + "0.png");
  save(first.picture, base + "1.png");
  save(character(k, smile).picture, base + "2.png");
  save(character(k, surprised).picture, base + "3.png");
}

}  // namespace

void draw_people(const std::string& dir) {
  // Mina: long dark hair, a red ribbon, a navy sailor uniform.
  draw({{40, 34, 50}, {252, 226, 208}, {40, 52, 100}, {210, 40, 60}, true}, 20, dir);
  // Sora: short chestnut hair, a grey blazer with a green tie.
  draw({{140, 90, 50}, {248, 220, 196}, {110, 110, 120}, {40, 140, 90}, false}, 21, dir);
}
