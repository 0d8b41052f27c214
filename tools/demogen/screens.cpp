// The system pictures of the demo: the message window with its buttons
// (archive 10), the title and the maps (13), the menu, the configuration,
// save and load screens (14). Positions are those the engine's screens use.
#include <functional>

#include "demogen.h"

namespace {

// Draws the pictures of the message window, title, maps, menu, configuration and slot screens, and
// saves them under archive and key. A screen with choices is drawn once with nothing lit, index
// -1, and once more for each choice. Translucent screens also get a mask whose brightness sets how
// strongly the picture shows, and its shapes must keep the same coordinates as the picture's. The
// key arithmetic links the variants, so adding a choice can run into the keys of the next group.
constexpr Colour white{255, 255, 255};
constexpr Colour black{0, 0, 0};
constexpr Colour navy{22, 30, 66};
constexpr Colour gold{236, 200, 120};
constexpr Colour pale{220, 226, 240};

// The archive number is written without a leading zero, as in the directories main creates:
// archive 13, key 29 becomes DIR/13/29.png.
std::string key_path(const std::string& dir, int archive, int key) {
  return dir + "/" + std::to_string(archive) + "/" + std::to_string(key) + ".png";
}

// ------------------------------------------------------- message window

// The four buttons of the column at x 755-770: menu, back, forward, skip.
struct ColumnButton {
  int top, bottom;
};
// The order here is the index that column_icon and message_frame take, so an entry cannot move
// without its icon and the keys in draw_system_pictures.
const ColumnButton column[4] = {{450, 469}, {469, 519}, {520, 570}, {570, 588}};

void column_icon(Canvas& c, int which, Colour ink) {
  const double cx = 763;
  const ColumnButton b = column[which];
  // Buttons differ in height, so the icon is placed from the middle of its own button. For the
  // menu that is 459.5; the bars cut it to 459 and cover rows 453-454, 458-459 and 463-464.
  const double cy = (b.top + b.bottom) / 2.0;
  switch (which) {
    case 0:  // menu: three bars
      for (int i = -1; i <= 1; ++i)
        c.rect(757, static_cast<int>(cy) + i * 5 - 1, 769, static_cast<int>(cy) + i * 5 + 1, ink);
      break;
    case 1:  // back through the log: up
      c.polygon({{cx - 6, cy + 5}, {cx, cy - 7}, {cx + 6, cy + 5}}, ink);
      break;
    case 2:  // forward: down
      c.polygon({{cx - 6, cy - 5}, {cx, cy + 7}, {cx + 6, cy - 5}}, ink);
      break;
    case 3:  // skip: two arrows
      c.polygon({{757, cy - 5}, {763, cy}, {757, cy + 5}}, ink);
      c.polygon({{763, cy - 5}, {769, cy}, {763, cy + 5}}, ink);
      break;
  }
}

// highlighted is an index into column, or -1 for no lit button. A lit button swaps its colours:
// gold behind a navy icon.
Canvas message_frame(int highlighted) {
  Canvas c(black);
  c.rounded_rect(10, 438, 790, 596, 14, navy);
  c.vertical_gradient(0, 0, navy, navy);
  // These rows have square ends and stick out slightly past the rounded corners: (14, 440) lies
  // just outside the radius of 14 around (24, 452). The mask has the rounded outline and hides the
  // excess.
  for (int y = 440; y < 594; ++y) c.rect(14, y, 786, y + 1, mix({34, 46, 96}, {14, 18, 44}, (y - 440) / 154.0));
  c.frame(16, 442, 784, 592, 2, gold, 0.9);
  c.rect(753, 448, 773, 590, {12, 16, 40});
  for (int i = 0; i < 4; ++i) {
    const ColumnButton b = column[i];
    const bool lit = i == highlighted;
    c.rounded_rect(755, b.top + 1, 771, b.bottom - 1, 3, lit ? gold : Colour{48, 60, 110});
    column_icon(c, i, lit ? navy : pale);
  }
  return c;
}

// One mask serves every state of the window, since highlighting changes colours and not shapes.
// The body at 205 of 255 shows at about 80 percent, so the scene shines through, while the border
// and the button column are solid.
Canvas message_frame_mask() {
  Canvas m(black);
  m.rounded_rect(10, 438, 790, 596, 14, {205, 205, 205});
  m.frame(16, 442, 784, 592, 2, white);
  m.rect(753, 448, 773, 590, white);
  return m;
}

// ------------------------------------------------------------- title

const char* const title_labels[3] = {"はじめから", "つづきから", "おわる"};
// Bottom and right are inclusive, so title adds 1 to both before calling rect, whose ends are
// exclusive: the first row covers y 297-339, 43 pixels.
const int title_rows[3][3] = {{297, 339, 183}, {357, 399, 246}, {417, 459, 364}};  // top, bottom, right

Canvas title(int highlighted, const char* name, const char* subtitle) {
  Canvas c;
  c.vertical_gradient(0, 600, {10, 14, 44}, {70, 50, 110});
  Random r(31);
  for (int i = 0; i < 500; ++i) c.put(r.below(800), r.below(600), white, 0.3 + 0.7 * r.unit());
  for (int i = 0; i < 3; ++i) {
    const double x = 520 + i * 80, y = 80 + i * 40;
    // Each trail runs 144 left and 60 up from its head in 24 pieces, while the width falls from 3
    // to 0.7 and the opacity from 1 to 1/24.
    for (int k = 0; k < 24; ++k)
      c.line(x - k * 6, y - k * 2.5, x - k * 6 - 6, y - k * 2.5 - 2.5, 3 - k / 10.0, white, 1 - k / 24.0);
  }
  c.rect(0, 520, 800, 600, {12, 12, 26});
  for (int x = 0; x < 800; x += 36) c.rect(x, 470, x + 4, 530, {60, 64, 90});
  c.rect(0, 470, 800, 475, {80, 84, 110});
  c.shadowed_text(330, 170, 64, name, {255, 244, 220});
  c.shadowed_text(440, 250, 22, subtitle, {200, 200, 230});
  for (int i = 0; i < 3; ++i) {
    const int top = title_rows[i][0], bottom = title_rows[i][1] + 1, right = title_rows[i][2] + 1;
    const bool lit = i == highlighted;
    c.rect(0, top, right, bottom, lit ? gold : navy, lit ? 0.95 : 0.7);
    c.rect(right - 6, top, right, bottom, gold, lit ? 1.0 : 0.6);
    c.text(24, top + 8, 26, title_labels[i], lit ? navy : pale);
  }
  return c;
}

// --------------------------------------------------------------- maps

struct Place {
  // The corner of a place's 61-pixel square; map puts the marker in its middle and the name below
  // it.
  int left, top;
  const char* name;
};

Canvas map(const std::vector<Place>& places, int highlighted, const char* heading) {
  Canvas c({206, 222, 170});
  c.vertical_gradient(0, 600, {214, 228, 178}, {190, 208, 150});
  c.polygon({{560, 600}, {640, 420}, {800, 300}, {800, 600}}, {110, 170, 210});                          // the sea
  c.polygon({{590, 600}, {660, 440}, {800, 340}, {800, 360}, {672, 452}, {606, 600}}, {240, 226, 180});  // the beach
  const Colour road{246, 240, 222};
  c.line(0, 250, 800, 190, 16, road);
  c.line(300, 0, 560, 600, 14, road);
  c.line(120, 600, 500, 180, 10, road);
  c.rect(420, 250, 500, 300, {200, 160, 130});
  c.text(436, 264, 18, "学校", {90, 60, 40});
  c.shadowed_text(24, 20, 30, heading, {255, 255, 255});
  for (size_t i = 0; i < places.size(); ++i) {
    const Place& p = places[i];
    const bool lit = static_cast<int>(i) == highlighted;
    // Half of 61 is 30.5, so a place at (400, 90) gets its marker at (430.5, 120.5).
    const double cx = p.left + 30.5, cy = p.top + 30.5;
    if (lit) c.glow(cx, cy, 60, {255, 240, 160}, 0.9);
    c.ellipse(cx, cy, 26, 26, lit ? Colour{230, 80, 60} : Colour{70, 90, 150});
    c.ellipse(cx, cy, 18, 18, white);
    c.ellipse(cx, cy, 10, 10, lit ? Colour{230, 80, 60} : Colour{70, 90, 150});
    // The name is measured first because the plate behind it takes its size from the text, with 8
    // pixels to spare on either side. For a place at left 400, a name 40 wide starts at 410 and
    // its plate covers 402-457.
    const int w = Canvas::text_width(20, p.name);
    const int tx = p.left + 30 - w / 2, ty = p.top + 64;
    c.rounded_rect(tx - 8, ty - 4, tx + w + 8, ty + 26, 8, lit ? gold : Colour{255, 255, 255}, 0.9);
    c.text(tx, ty, 20, p.name, {40, 40, 60});
  }
  return c;
}

void maps(const std::string& dir) {
  struct MapSet {
    int base;
    std::vector<Place> places;
    const char* heading;
  };
  const MapSet sets[] = {
      {8, {{400, 90, "公園"}, {565, 120, "商店街"}, {465, 155, "図書館"}, {660, 330, "海辺"}}, "どこへ行こう？"},
      {13, {{465, 155, "図書館"}, {330, 265, "駅前"}, {660, 330, "海辺"}}, "どこへ行こう？"},
      {17,
       {{465, 155, "図書館"}, {205, 220, "神社"}, {330, 265, "駅前"}, {520, 290, "川辺"}, {660, 330, "海辺"}},
       "最後の夜、どこへ？"},
  };
  // A set takes its base key for the unlit map and one key per place after it, in the order of the
  // list. The sets fill 8-12, 13-16 and 17-22 without gaps, so a place added to the first or
  // second would overwrite the next set's unlit map unless the bases move.
  for (const MapSet& s : sets) {
    save(map(s.places, -1, s.heading), key_path(dir, 13, s.base));
    for (size_t i = 0; i < s.places.size(); ++i)
      save(map(s.places, static_cast<int>(i), s.heading), key_path(dir, 13, s.base + 1 + static_cast<int>(i)));
  }
}

// ---------------------------------------------------- menus and screens

void panel(Canvas& picture, Canvas& mask, int x0, int y0, int x1, int y1, const char* heading) {
  picture.rounded_rect(x0, y0, x1, y1, 16, {16, 22, 52});
  picture.frame(x0 + 6, y0 + 6, x1 - 6, y1 - 6, 2, gold, 0.8);
  // The panel's body shows at 225 of 255, about 88 percent, and its border fully. This has to come
  // before the buttons and options open their own areas, or it would dim them again.
  mask.rounded_rect(x0, y0, x1, y1, 16, {225, 225, 225});
  mask.frame(x0 + 6, y0 + 6, x1 - 6, y1 - 6, 2, white);
  // A null heading leaves the panel without a title.
  if (heading) picture.shadowed_text(x0 + 26, y0 + 18, 26, heading, gold);
}

// A button whose hit rectangle is (left, top)-(right, bottom), inclusive.
void button(Canvas& picture, Canvas* mask, int left, int top, int right, int bottom, const char* label, bool lit,
            int size = 22) {
  // The hit rectangle is inclusive and rounded_rect is not, hence the + 1 on right and bottom. The
  // mask may be null, and then only the picture is painted.
  picture.rounded_rect(left, top, right + 1, bottom + 1, 6, lit ? gold : Colour{44, 56, 104});
  if (mask) mask->rounded_rect(left, top, right + 1, bottom + 1, 6, white);
  const int w = Canvas::text_width(size, label);
  picture.text((left + right) / 2 - w / 2, (top + bottom) / 2 - size / 2 - 1, size, label, lit ? navy : white);
}

const char* const menu_labels[6] = {"場面を見る", "セーブ", "ロード", "設定", "ゲーム終了", "タイトルへ"};
// Entries match menu_labels by index. Each button starts 12 to 14 pixels further right than the
// one above, which gives the column its slant.
const int menu_origins[6][2] = {{480, 148}, {492, 195}, {505, 243}, {518, 290}, {532, 337}, {544, 383}};

void system_menu(const std::string& dir) {
  // lit runs from -1 to 5, so the pictures take keys 2 to 8. The mask does not depend on lit and
  // is saved once, as key 1. Both canvases are new in each pass, so no lit button carries over.
  for (int lit = -1; lit < 6; ++lit) {
    Canvas picture, mask;
    panel(picture, mask, 456, 92, 792, 432, "メニュー");
    for (int b = 0; b < 6; ++b) {
      const int x = menu_origins[b][0], y = menu_origins[b][1];
      button(picture, &mask, x - 2, y - 2, x + 222, y + 30, menu_labels[b], b == lit);
    }
    if (lit == -1) save(mask, key_path(dir, 14, 1));
    save(picture, key_path(dir, 14, lit + 3));
  }
}

void configuration(const std::string& dir) {
  Canvas picture, mask;
  panel(picture, mask, 140, 110, 720, 460, "設定");
  const char* const rows[4] = {"画面", "文字速度", "画面効果", "音楽"};
  const int row_y[4] = {189, 238, 289, 339};
  for (int i = 0; i < 4; ++i) picture.text(166, row_y[i] + 2, 24, rows[i], pale);
  struct Option {
    int l, t, r;
    const char* label;
  };
  const Option options[] = {{335, 189, 496, "フルスクリーン"}, {520, 189, 621, "ウィンドウ"}, {335, 238, 391, "瞬間"},
                            {423, 238, 478, "速い"},           {510, 238, 565, "普通"},       {597, 238, 653, "遅い"},
                            {335, 289, 391, "通常"},           {423, 289, 478, "軽量"},       {510, 289, 565, "なし"},
                            {335, 339, 391, "オン"},           {423, 339, 478, "オフ"},       {550, 400, 682, "戻る"}};
  for (const Option& o : options) {
    // Narrow options get the larger type: 335-391 is 56 wide and uses 22, while 335-496 is 161
    // wide and uses 20.
    const int size = o.r - o.l < 70 ? 22 : 20;
    picture.text(o.l, o.t + 2, size, o.label, white);
    mask.rect(o.l - 2, o.t - 2, o.r + 1, o.t + 31, white);
  }
  // Has to follow the loop: the last option is this same button, and painting it here covers the
  // plain label the loop wrote.
  button(picture, &mask, 548, 398, 682, 430, "戻る", false);
  save(mask, key_path(dir, 14, 9));
  save(picture, key_path(dir, 14, 10));
  // The mark: a diamond left of the option and a line under it, at every
  // place a mark can stand; the mark picture is plain gold.
  Canvas mark_mask(black);
  // One place for each option except the last, in the same order, 29 to 43 pixels left of the
  // option's text. Moving an option means moving its mark too.
  const int marks[][2] = {{300, 189}, {491, 189}, {299, 238}, {388, 238}, {474, 238}, {562, 238},
                          {299, 289}, {388, 289}, {475, 289}, {299, 339}, {380, 339}};
  for (const auto& m : marks) {
    const double x = m[0], y = m[1];
    mark_mask.polygon({{x + 14, y + 4}, {x + 24, y + 14}, {x + 14, y + 24}, {x + 4, y + 14}}, white);
    mark_mask.rect(m[0] + 34, m[1] + 26, m[0] + 80, m[1] + 29, white);
  }
  save(mark_mask, key_path(dir, 14, 11));
  save(Canvas(gold), key_path(dir, 14, 12));
}

void slots_screen(const std::string& dir, const char* heading, int mask_key) {
  Canvas picture, mask;
  panel(picture, mask, 150, 90, 690, 450, heading);
  for (int i = 0; i < 12; ++i) {
    // Two columns of six, filled downwards: slot 7 is the second of the right column, at (455,
    // 216).
    const int x = i < 6 ? 178 : 455, y = 180 + 36 * (i % 6);
    picture.rounded_rect(x - 8, y - 4, x + 212, y + 28, 6, {36, 46, 90});
    picture.rect(x - 8, y - 4, x - 4, y + 28, gold);
  }
  button(picture, &mask, 550, 400, 682, 436, "戻る", false);
  // The picture's key follows its mask's, so the two calls use 33 and 34 for loading and 35 and 36
  // for saving.
  save(mask, key_path(dir, 14, mask_key));
  save(picture, key_path(dir, 14, mask_key + 1));
}

}  // namespace

void draw_system_pictures(const std::string& dir, const char* name, const char* subtitle) {
  save(message_frame(-1), key_path(dir, 10, 6));
  save(message_frame_mask(), key_path(dir, 10, 0));
  // Strips by hovered region: 0 back (key 5), 1 forward (4), 2 menu (2), 3 skip (3).
  save(message_frame(1), key_path(dir, 10, 5));
  save(message_frame(2), key_path(dir, 10, 4));
  // The argument is an index into column, which differs from the region numbers above: the menu is
  // region 2 but column entry 0.
  save(message_frame(0), key_path(dir, 10, 2));
  save(message_frame(3), key_path(dir, 10, 3));
  // Gives key 28 to the title with nothing lit and 29 to 31 to its three rows, clear of the maps,
  // which end at 22.
  for (int lit = -1; lit < 3; ++lit) save(title(lit, name, subtitle), key_path(dir, 13, 29 + lit));
  maps(dir);
  system_menu(dir);
  configuration(dir);
  slots_screen(dir, "ロード", 33);
  slots_screen(dir, "セーブ", 35);
}
