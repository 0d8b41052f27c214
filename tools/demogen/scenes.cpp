// The demo's backgrounds, event pictures and day pictures.
#include <cmath>

#include "demogen.h"

namespace {

// Paints the demo's 800x600 backgrounds, event pictures and day cards in code and saves them as
// numbered PNGs. Each painter starts from a fresh canvas, or from another painter's finished
// picture, and works from back to front, so the order of its calls decides what hides what.
// Scattered details come from generators with fixed seeds, and an extra draw in the middle of a
// sequence moves whatever is drawn from it later. draw_scenes runs the painters and picks each
// archive and key; it needs the fonts open, since some pictures carry text.
constexpr Colour white{255, 255, 255};

// Scatters single white pixels over the full width above row bottom, which must be positive
// because below() takes a remainder by it. Opacity runs from 0.35 to just under 1, and about one
// star in nine also gets a small bluish glow.
void stars(Canvas& c, int count, int bottom, uint32_t seed) {
  Random r(seed);
  for (int i = 0; i < count; ++i) {
    const int x = r.below(800), y = r.below(bottom);
    const double a = 0.35 + 0.65 * r.unit();
    c.put(x, y, white, a);
    if (r.below(9) == 0) c.glow(x + 0.5, y + 0.5, 4, {220, 230, 255}, 0.7);
  }
}

// Paints the sky row by row because vertical_gradient has no x limits and would cover the wall on
// both sides. The frame and the centre bar come last, over the sky. x1 and y1 are exclusive, and
// an empty height skips the loop, so its division never sees zero.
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
  // The evening light goes on before the desks, so it tints the wall, windows and floor but leaves
  // the desks in their own colours.
  c.glow(400, 200, 420, {255, 190, 120}, 0.35);
  for (int row = 0; row < 2; ++row) {
    for (int i = 0; i < 5; ++i) {
      // The second row sits 90 lower and 40 to the right. The fifth desk of either row runs past
      // the right edge: it spans 680-810 in the first and 720-850 in the second.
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
  // Starts left of the picture so that the row of houses has no visible beginning. Walls stand 8
  // pixels apart while roofs overhang 6 on each side, so neighbouring eaves overlap by 4.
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
    // Dashes on the centre line widen towards the viewer: each is 4 wide at the top, while the
    // bottom grows from 8 for the first to 18 for the last, which ends at y 598.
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
    // Books stand on the board at y + 88 and are at most 85 high, so the tallest starts at y + 3,
    // 8 pixels under the board above, which ends at y - 5. Taller books or closer shelves would
    // use up that gap.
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
    // Odd trees shift 40 to the left, giving x 60, 220, 460 and 620 rather than an even row. The
    // trunk comes first so that the crown covers its top.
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
    // Eight stripes of 20 fill the 160-pixel front. Each flares to 28 at the bottom, so the next
    // one covers 8 pixels of it. Even stripes take the shop's colour, and the fifth shop reuses
    // the first one's.
    for (int s = 0; s < 8; ++s)
      c.polygon({{x + s * 20.0, 200}, {x + s * 20 + 20.0, 200}, {x + s * 20 + 24.0, 236}, {x + s * 20 - 4.0, 236}},
                s % 2 ? white : awnings[i % 4]);
    c.ellipse(x + 80, 140, 34, 22, {255, 240, 220});
    c.text(x + 56, 126, 24, i % 2 ? "本屋" : "喫茶", {120, 60, 40});
  }
  // Lanterns come after the shops because they hang in front of them. The steps of 110 bring the
  // last piece of wire exactly to the right edge, from 690 to 800.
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
  // The surf is built from slices 4 pixels wide along a sine around the waterline at 450. The top
  // moves between 446 and 458, with a wave about every 251 pixels.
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
  // The crescent is the moon's disc with a second disc over it in the colour of the sky. The
  // gradient at y 92 is about (15, 20, 53), so this colour has to follow any change to the
  // gradient or the moon's height, or the covering disc shows.
  c.ellipse(164, 92, 30, 30, {14, 20, 52});  // crescent
  Random r(9);
  for (int x = 0; x < 800;) {  // city lights far away
    const int w = 30 + r.below(50), h = 20 + r.below(60);
    c.rect(x, 420 - h, x + w, 430, {20, 24, 50});
    // The number of lit windows follows the area of the building: one 40 wide and 60 high gets 20
    // points. They stay above y 420, inside its walls.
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

// Starts from the finished rooftop picture, so a change to rooftop_at_night changes this event
// picture as well.
Canvas shooting_stars() {
  Canvas c = rooftop_at_night();
  for (int i = 0; i < 5; ++i) {
    // Heads run from (300, 40) to (660, 160). Each tail is 30 short pieces going 5 left and 2 up,
    // thinning from 3 to about 0.6 and fading from full opacity to 1/30; more pieces would need
    // other divisors to keep both values above zero.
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
  // The sea is painted after the sun, which is centred on the horizon at 320, and so hides the
  // lower half of the disc and its glow.
  c.vertical_gradient(320, 600, {200, 100, 90}, {60, 40, 80});
  Random r(21);
  for (int i = 0; i < 160; ++i) {
    const int y = 325 + r.below(270);
    // Reflections spread out towards the viewer: the half-width is 32 at y 325 and 167 at y 594. x
    // is where a streak starts, and it runs 12 to 31 pixels to the right from there.
    const int spread = 30 + (y - 320) / 2;
    const int x = 400 - spread + r.below(2 * spread);
    c.rect(x, y, x + 12 + r.below(20), y + 2, {255, 220, 160}, 0.7);
  }
  return c;
}

// The shrine on the hill at night: steps, a gate and two lanterns.
Canvas shrine_at_night() {
  Canvas c;
  c.vertical_gradient(0, 600, {10, 14, 40}, {34, 30, 60});
  stars(c, 260, 300, 17);
  for (int i = 0; i < 7; ++i) {  // trees on either side
    c.ellipse(40 + i * 20, 260 - i * 12, 90, 160, {12, 26, 24});
    c.ellipse(760 - i * 20, 260 - i * 12, 90, 160, {12, 26, 24});
  }
  for (int i = 0; i < 8; ++i) {  // the steps up to the gate
    // Each step is 22 higher and 36 narrower than the one below. The top one spans 266-534 and
    // starts at y 424, so the gate's posts, which end at 430, stand on it.
    const int y = 600 - i * 22, half = 260 - i * 18;
    c.rect(400 - half, y - 22, 400 + half, y, mix({120, 116, 110}, {70, 68, 76}, i / 8.0));
    c.rect(400 - half, y - 22, 400 + half, y - 19, {150, 146, 140});
  }
  const Colour gate{196, 58, 40};
  c.rect(300, 190, 322, 430, gate);
  c.rect(478, 190, 500, 430, gate);
  c.rect(270, 170, 530, 188, gate);
  c.rect(290, 214, 510, 226, gate);
  // The step of 2 gives only -1 and 1, one lantern on either side of the centre, at x 230 and 570.
  // The lamp box overlaps the top of its post, so it is drawn after it.
  for (int side = -1; side <= 1; side += 2) {
    const double x = 400 + side * 170;
    c.rect(static_cast<int>(x) - 4, 360, static_cast<int>(x) + 4, 440, {60, 60, 66});
    c.rounded_rect(static_cast<int>(x) - 16, 330, static_cast<int>(x) + 16, 366, 4, {255, 214, 140});
    c.glow(x, 348, 70, {255, 200, 120}, 0.6);
  }
  return c;
}

// The station square at night: the building, its clock and a street lamp.
Canvas station_at_night() {
  Canvas c;
  c.vertical_gradient(0, 420, {12, 16, 46}, {56, 54, 92});
  stars(c, 120, 300, 19);
  c.rect(120, 180, 680, 420, {70, 66, 80});
  c.rect(120, 170, 680, 184, {110, 100, 110});
  for (int x = 150; x < 660; x += 70) c.rect(x, 300, x + 44, 400, {255, 226, 150}, 0.85);
  c.rect(330, 200, 470, 240, {30, 30, 40});
  c.text(350, 206, 26, "ほしの駅", {255, 240, 210});
  c.ellipse(400, 130, 34, 34, {230, 226, 210});
  // The long hand points straight up and the short one down to the right, close to four o'clock.
  c.line(400, 130, 400, 108, 3, {40, 40, 50});
  c.line(400, 130, 416, 138, 3, {40, 40, 50});
  c.rect(0, 420, 800, 600, {56, 56, 64});
  for (int x = 0; x < 800; x += 60) c.rect(x, 500, x + 30, 506, {200, 200, 200}, 0.6);
  c.rect(700, 260, 708, 600, {40, 40, 48});
  c.glow(704, 256, 120, {255, 230, 170}, 0.55);
  c.ellipse(704, 256, 14, 10, {255, 240, 200});
  return c;
}

// The riverside at night: the bank, the water with the stars in it, the
// town's lights across.
Canvas riverside_at_night() {
  Canvas c;
  c.vertical_gradient(0, 280, {6, 10, 36}, {36, 44, 90});
  stars(c, 300, 270, 23);
  Random r(29);
  for (int x = 0; x < 800;) {  // the far bank's houses
    const int w = 24 + r.below(40), h = 10 + r.below(30);
    c.rect(x, 280 - h, x + w, 290, {18, 22, 44});
    for (int k = 0; k < w * h / 90; ++k) c.put(x + r.below(w), 280 - h + r.below(h), {255, 220, 140});
    x += w + 6;
  }
  c.vertical_gradient(290, 470, {20, 30, 70}, {10, 16, 40});
  // The water has a generator of its own, so changes to the houses leave the reflections where
  // they are. The glows on the bank continue this sequence and move if the number of draws here
  // changes.
  Random s(31);
  for (int i = 0; i < 140; ++i) {  // stars and lights on the water
    const int x = s.below(800), y = 295 + s.below(170);
    c.rect(x, y, x + 6 + s.below(14), y + 1, white, 0.25 + 0.4 * s.unit());
  }
  // The bank's edge rises from 470 on the left to 440 on the right, so it is drawn after the
  // reflections, which reach down to 464, and covers those that fall on land.
  c.polygon({{0, 470}, {800, 440}, {800, 600}, {0, 600}}, {30, 48, 30});
  for (int i = 0; i < 40; ++i) c.glow(30 + s.below(740), 470 + s.below(110), 5, {200, 255, 150}, 0.8);
  return c;
}

// day picks the name by its remainder by 4 and must not be negative. The name is measured at the
// size it is drawn in, 40, so that it is centred on x 400.
Canvas day_card(int day) {
  static const char* const names[] = {"プロローグ", "一日目　放課後", "二日目　夜", "夏休み　最後の夜"};
  Canvas c;
  c.vertical_gradient(0, 600, {30, 30, 50}, {10, 10, 20});
  const std::string name = names[day % 4];
  c.shadowed_text(400 - Canvas::text_width(40, name) / 2, 280, 40, name, {240, 230, 210});
  return c;
}

}  // namespace

// The file name is the picture's key in its archive, so renumbering a line here changes what a
// script gets under that key. Day cards use the day itself as key, starting at 0. main creates the
// archive directories before this runs.
void draw_scenes(const std::string& dir) {
  save(classroom(), dir + "/11/1.png");
  save(road_at_dusk(), dir + "/11/2.png");
  save(library(), dir + "/11/3.png");
  save(park(), dir + "/11/4.png");
  save(shopping_street(), dir + "/11/5.png");
  save(seaside(), dir + "/11/6.png");
  save(rooftop_at_night(), dir + "/11/7.png");
  save(night_interlude(), dir + "/11/8.png");
  save(shrine_at_night(), dir + "/11/9.png");
  save(station_at_night(), dir + "/11/10.png");
  save(riverside_at_night(), dir + "/11/11.png");
  save(shooting_stars(), dir + "/30/1.png");
  save(sunset_sea(), dir + "/30/2.png");
  for (int day = 0; day < 4; ++day) save(day_card(day), dir + "/12/" + std::to_string(day) + ".png");
}
