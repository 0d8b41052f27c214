// The demo's backgrounds, event pictures and day pictures.
#include <cmath>

#include "demogen.h"

namespace {

constexpr Colour white{255, 255, 255};

void stars(Canvas& c, int count, int bottom, uint32_t seed) {
  Random r(seed);
  for (int i = 0; i < count; ++i) {
    const int x = r.below(800), y = r.below(bottom);
    const double a = 0.35 + 0.65 * r.unit();
    c.put(x, y, white, a);
    if (r.below(9) == 0) c.glow(x + 0.5, y + 0.5, 4, {220, 230, 255}, 0.7);
  }
}

void window_pane(Canvas& c, int x0, int y0, int x1, int y1, Colour sky_top, Colour sky_bottom) {
  for (int y = y0; y < y1; ++y) c.rect(x0, y, x1, y + 1, mix(sky_top, sky_bottom, double(y - y0) / (y1 - y0)));
  c.frame(x0, y0, x1, y1, 6, {235, 228, 210});
  c.rect((x0 + x1) / 2 - 3, y0, (x0 + x1) / 2 + 3, y1, {235, 228, 210});
}

Canvas classroom() {
  Canvas c;
  c.vertical_gradient(0, 420, {236, 214, 178}, {214, 186, 150});
  c.rect(0, 420, 800, 600, {150, 104, 70});
  for (int y = 430; y < 600; y += 26) c.rect(0, y, 800, y + 2, {128, 86, 56});
  for (int i = 0; i < 3; ++i) window_pane(c, 40 + i * 250, 60, 240 + i * 250, 330, {255, 170, 110}, {255, 220, 160});
  c.glow(400, 200, 420, {255, 190, 120}, 0.35);
  for (int row = 0; row < 2; ++row) {
    for (int i = 0; i < 5; ++i) {
      const int x = 20 + i * 165 + row * 40, y = 400 + row * 90;
      c.rect(x, y, x + 130, y + 16, {196, 146, 92});
      c.rect(x + 10, y + 16, x + 18, y + 80, {90, 90, 96});
      c.rect(x + 112, y + 16, x + 120, y + 80, {90, 90, 96});
    }
  }
  return c;
}

Canvas road_at_dusk() {
  Canvas c;
  c.vertical_gradient(0, 400, {70, 60, 130}, {250, 150, 100});
  c.glow(560, 250, 260, {255, 200, 120}, 0.8);
  c.ellipse(560, 250, 46, 46, {255, 226, 170});
  Random r(7);
  for (int x = -20; x < 820;) {  // houses
    const int w = 60 + r.below(70), h = 70 + r.below(90);
    c.rect(x, 380 - h, x + w, 400, {52, 40, 70});
    c.polygon({{x - 6.0, 380.0 - h}, {x + w / 2.0, 350.0 - h}, {x + w + 6.0, 380.0 - h}}, {52, 40, 70});
    if (r.below(2)) c.rect(x + w / 3, 380 - h + 24, x + w / 3 + 14, 380 - h + 38, {255, 210, 130});
    x += w + 8;
  }
  c.rect(0, 400, 800, 600, {96, 84, 100});
  c.polygon({{330, 400}, {470, 400}, {760, 600}, {40, 600}}, {120, 106, 118});
  for (int i = 0; i < 6; ++i) {
    const double y0 = 410 + i * 34, y1 = y0 + 18;
    c.polygon({{398.0, y0}, {402.0, y0}, {404.0 + i, y1}, {396.0 - i, y1}}, {230, 220, 200}, 0.8);
  }
  for (int i = 0; i < 3; ++i) {  // electric poles and wires
    const int x = 120 + i * 280;
    c.rect(x, 120 + i * 20, x + 10, 420, {40, 30, 50});
    c.rect(x - 30, 140 + i * 20, x + 40, 146 + i * 20, {40, 30, 50});
  }
  c.line(0, 150, 800, 190, 2, {40, 30, 50});
  c.line(0, 170, 800, 205, 2, {40, 30, 50});
  return c;
}

Canvas library() {
  Canvas c({82, 56, 40});
  c.vertical_gradient(0, 600, {96, 66, 46}, {60, 40, 30});
  Random r(11);
  const Colour spines[] = {{160, 40, 40},  {40, 90, 150},  {50, 120, 70},
                           {200, 160, 60}, {120, 60, 130}, {210, 200, 180}};
  for (int shelf = 0; shelf < 5; ++shelf) {
    const int y = 40 + shelf * 105;
    c.rect(0, y + 88, 800, y + 100, {120, 84, 56});
    for (int x = 10; x < 790;) {
      const int w = 14 + r.below(16), h = 60 + r.below(26);
      c.rect(x, y + 88 - h, x + w, y + 88, mix(spines[r.below(6)], {0, 0, 0}, r.unit() * 0.3));
      c.rect(x + 3, y + 88 - h + 10, x + w - 3, y + 88 - h + 13, {230, 210, 150}, 0.6);
      x += w + 2;
    }
  }
  c.glow(400, 120, 380, {255, 220, 160}, 0.3);
  return c;
}

Canvas park() {
  Canvas c;
  c.vertical_gradient(0, 330, {120, 180, 240}, {200, 230, 250});
  c.rect(0, 330, 800, 600, {110, 170, 90});
  c.vertical_gradient(330, 600, {130, 185, 100}, {80, 140, 70});
  c.ellipse(560, 440, 200, 50, {90, 150, 200});
  c.ellipse(560, 436, 180, 38, {130, 190, 230}, 0.7);
  for (int i = 0; i < 4; ++i) {
    const int x = 60 + i * 200 - (i % 2) * 40;
    c.rect(x - 10, 250, x + 10, 380, {100, 70, 50});
    c.ellipse(x, 220, 80, 90, {60, 120, 60});
    c.ellipse(x - 25, 200, 45, 50, {80, 145, 70}, 0.8);
  }
  c.rect(150, 450, 330, 466, {140, 90, 60});  // bench
  c.rect(150, 420, 330, 432, {140, 90, 60});
  c.rect(160, 466, 170, 500, {70, 60, 60});
  c.rect(310, 466, 320, 500, {70, 60, 60});
  return c;
}

Canvas shopping_street() {
  Canvas c;
  c.vertical_gradient(0, 200, {250, 170, 120}, {255, 210, 170});
  const Colour awnings[] = {{200, 60, 60}, {60, 120, 180}, {230, 170, 50}, {70, 150, 90}};
  for (int i = 0; i < 5; ++i) {
    const int x = i * 170 - 20;
    c.rect(x, 90, x + 160, 470, {200, 180, 160});
    c.rect(x + 14, 240, x + 146, 440, {90, 70, 60});
    c.rect(x + 20, 250, x + 140, 430, {250, 220, 160}, 0.85);
    for (int s = 0; s < 8; ++s)
      c.polygon({{x + s * 20.0, 200}, {x + s * 20 + 20.0, 200}, {x + s * 20 + 24.0, 236}, {x + s * 20 - 4.0, 236}},
                s % 2 ? white : awnings[i % 4]);
    c.ellipse(x + 80, 140, 34, 22, {255, 240, 220});
    c.text(x + 56, 126, 24, i % 2 ? "本屋" : "喫茶", {120, 60, 40});
  }
  for (int x = 30; x < 800; x += 110) {  // lanterns
    c.line(x, 60, x + 110, 60, 2, {80, 60, 50});
    c.glow(x + 55, 84, 30, {255, 200, 120}, 0.7);
    c.ellipse(x + 55, 84, 12, 16, {230, 80, 60});
  }
  c.rect(0, 470, 800, 600, {170, 160, 150});
  for (int x = 0; x < 800; x += 50) c.rect(x, 470, x + 2, 600, {150, 140, 130});
  return c;
}

Canvas seaside() {
  Canvas c;
  c.vertical_gradient(0, 300, {90, 160, 230}, {200, 230, 250});
  c.vertical_gradient(300, 450, {40, 110, 180}, {80, 170, 200});
  c.vertical_gradient(450, 600, {230, 210, 160}, {210, 185, 140});
  c.ellipse(640, 90, 40, 40, {255, 250, 220});
  c.glow(640, 90, 140, {255, 250, 220}, 0.5);
  Random r(5);
  for (int i = 0; i < 60; ++i) {
    const int x = r.below(800), y = 310 + r.below(130);
    c.rect(x, y, x + 20 + r.below(30), y + 2, white, 0.5);
  }
  for (int x = 0; x < 800; x += 4) {
    const double y = 452 + 6 * std::sin(x / 40.0);
    c.rect(x, static_cast<int>(y), x + 4, static_cast<int>(y) + 5, white, 0.8);
  }
  c.ellipse(150, 140, 70, 20, white, 0.8);
  c.ellipse(200, 128, 60, 24, white, 0.8);
  return c;
}

Canvas rooftop_at_night() {
  Canvas c;
  c.vertical_gradient(0, 420, {8, 12, 40}, {40, 50, 100});
  stars(c, 420, 380, 3);
  c.ellipse(150, 100, 34, 34, {250, 245, 210});
  c.ellipse(164, 92, 30, 30, {14, 20, 52});  // crescent
  Random r(9);
  for (int x = 0; x < 800;) {  // city lights far away
    const int w = 30 + r.below(50), h = 20 + r.below(60);
    c.rect(x, 420 - h, x + w, 430, {20, 24, 50});
    for (int k = 0; k < w * h / 120; ++k) c.put(x + r.below(w), 420 - h + r.below(h), {255, 220, 140});
    x += w + 4;
  }
  c.rect(0, 430, 800, 600, {60, 64, 80});
  for (int x = 0; x < 800; x += 40) c.rect(x, 330, x + 4, 440, {150, 160, 170});  // fence
  c.rect(0, 330, 800, 336, {170, 180, 190});
  c.rect(0, 380, 800, 384, {150, 160, 170});
  return c;
}

Canvas night_interlude() {
  Canvas c;
  c.vertical_gradient(0, 600, {20, 22, 44}, {52, 40, 70});
  stars(c, 120, 600, 13);
  return c;
}

Canvas shooting_stars() {
  Canvas c = rooftop_at_night();
  for (int i = 0; i < 5; ++i) {
    const double x = 300 + i * 90, y = 40 + i * 30;
    for (int k = 0; k < 30; ++k)
      c.line(x - k * 5, y - k * 2, x - k * 5 - 5, y - k * 2 - 2, 3 - k / 12.0, white, 1 - k / 30.0);
    c.glow(x, y, 10, white, 0.9);
  }
  // Two figures seen from behind, looking up.
  for (int i = 0; i < 2; ++i) {
    const double x = 330 + i * 130;
    c.ellipse(x, 410, 34, 38, {16, 16, 28});
    c.polygon({{x - 60, 600}, {x - 46, 450}, {x, 440}, {x + 46, 450}, {x + 60, 600}}, {16, 16, 28});
  }
  return c;
}

Canvas sunset_sea() {
  Canvas c;
  c.vertical_gradient(0, 320, {120, 70, 140}, {255, 150, 90});
  c.glow(400, 320, 300, {255, 200, 120}, 0.9);
  c.ellipse(400, 320, 70, 70, {255, 230, 170});
  c.vertical_gradient(320, 600, {200, 100, 90}, {60, 40, 80});
  Random r(21);
  for (int i = 0; i < 160; ++i) {
    const int y = 325 + r.below(270);
    const int spread = 30 + (y - 320) / 2;
    const int x = 400 - spread + r.below(2 * spread);
    c.rect(x, y, x + 12 + r.below(20), y + 2, {255, 220, 160}, 0.7);
  }
  return c;
}

Canvas day_card(int day) {
  static const char* const names[] = {"プロローグ", "一日目　放課後", "二日目　夜"};
  Canvas c;
  c.vertical_gradient(0, 600, {30, 30, 50}, {10, 10, 20});
  const std::string name = names[day % 3];
  c.shadowed_text(400 - Canvas::text_width(40, name) / 2, 280, 40, name, {240, 230, 210});
  return c;
}

}  // namespace

void draw_scenes(const std::string& dir) {
  save(classroom(), dir + "/11/1.png");
  save(road_at_dusk(), dir + "/11/2.png");
  save(library(), dir + "/11/3.png");
  save(park(), dir + "/11/4.png");
  save(shopping_street(), dir + "/11/5.png");
  save(seaside(), dir + "/11/6.png");
  save(rooftop_at_night(), dir + "/11/7.png");
  save(night_interlude(), dir + "/11/8.png");
  save(shooting_stars(), dir + "/30/1.png");
  save(sunset_sea(), dir + "/30/2.png");
  for (int day = 0; day < 3; ++day) save(day_card(day), dir + "/12/" + std::to_string(day) + ".png");
}
