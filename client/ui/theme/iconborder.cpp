/*
 * Icon drawing. DrawIcon uses the theme's icon sheet for indexed names and otherwise the shared
 * icons set, scaled to iconSize. drawIconFull draws shared icons at their own cell size, with an
 * optional two-ring border from the ItemBorder hook drawn beneath. Names starting "action:" get a
 * tinted plate behind a tinted symbol. ring and actionPlate build white images that ScaleWithColor
 * colours at draw time, and function-local maps keep one image per size.
 */
#include "client/ui/theme/iconborder.hpp"

#include <cmath>
#include <map>
#include <utility>

#include "client/icons/icons.hpp"

namespace kestrel::ui {

// While empty, iconBorder reports no border for any name.
std::function<IconBorder(std::string_view name)> ItemBorder;

namespace {

gfx::DrawImageOptions at(double x, double y) {
  gfx::DrawImageOptions o;
  o.Geo.Translate(x, y);
  return o;
}

}  // namespace

// A one-pixel white outline of an n by n square; n <= 0 gives an empty image.
gfx::Image ring(int n) {
  if (n <= 0) return {};
  gfx::Picture p = gfx::Picture::New(n, n);
  for (int i = 0; i < n; i++) {
    const gfx::Color white{255, 255, 255, 255};
    p.Set(i, 0, white);
    p.Set(i, n - 1, white);
    p.Set(0, i, white);
    p.Set(n - 1, i, white);
  }
  return gfx::Image::FromPicture(p);
}

gfx::Image actionPlate(int n) {
  // Entries are never removed, and each size is built once.
  static std::map<int, gfx::Image> plates;
  if (n <= 0) return {};
  auto it = plates.find(n);
  if (it != plates.end()) return it->second;
  gfx::Picture p = gfx::Picture::New(n, n);
  for (int y = 0; y < n; y++) {
    for (int x = 0; x < n; x++) {
      // A white square minus its four corner pixels, which gives it slightly rounded corners.
      bool corner = (x == 0 || x == n - 1) && (y == 0 || y == n - 1);
      if (!corner) p.Set(x, y, gfx::Color{255, 255, 255, 255});
    }
  }
  return plates.emplace(n, gfx::Image::FromPicture(p)).first->second;
}

bool IsActionIcon(std::string_view name) {
  return name.size() >= 7 && name.starts_with("action:") && icons::Has(name);
}

ActionColors ActionIconColors(const Theme& th) {
  gfx::Color s = th.Color(Tone::Section);
  // The symbol takes the Section colour at full opacity, and the plate a fifth of each channel:
  // 200, 150, 100 gives 40, 30, 20.
  return {gfx::Color{s.R, s.G, s.B, 255},
          gfx::Color{static_cast<uint8_t>(s.R / 5), static_cast<uint8_t>(s.G / 5),
                     static_cast<uint8_t>(s.B / 5), 255}};
}

void drawItemIcon(gfx::Image& dst, const Theme& th, std::string_view name, int size,
                  gfx::DrawImageOptions opts, double x, double y) {
  if (IsActionIcon(name)) {
    ActionColors c = ActionIconColors(th);
    gfx::DrawImageOptions plate = at(std::round(x), std::round(y));
    plate.Scale.ScaleWithColor(c.Plate);
    dst.DrawImage(actionPlate(size), plate);
    opts.Scale.ScaleWithColor(c.Symbol);
  }
  icons::Draw(dst, name, opts);
}

void DrawIcon(gfx::Image& dst, const Theme& th, std::string_view name, double x, double y) {
  if (!Usable(x, y)) return;
  x = std::round(x);
  y = std::round(y);
  auto idx = th.iconIndex.find(name);
  if (idx != th.iconIndex.end() && th.icons.Valid() && th.iconSize > 0) {
    // The sheet holds iconSize cells row by row: index 5 with 4 columns is column 1, row 1.
    int cols = th.icons.Width() / th.iconSize;
    if (cols <= 0) return;
    int i = idx->second;
    gfx::IRect b = th.icons.Bounds();
    gfx::Image cell = th.icons.SubImage(gfx::IRect{
        b.X + (i % cols) * th.iconSize, b.Y + (i / cols) * th.iconSize, th.iconSize, th.iconSize});
    dst.DrawImage(cell, at(x, y));
    return;
  }
  if (icons::Has(name) && icons::CellSize() > 0) {
    gfx::DrawImageOptions o;
    // Shared icons are scaled to the theme size: iconSize 16 over a 32 cell gives 0.5.
    double s = static_cast<double>(th.iconSize) / icons::CellSize();
    o.Geo.Scale(s, s);
    o.Geo.Translate(x, y);
    drawItemIcon(dst, th, name, th.iconSize, o, x, y);
  }
}

void drawIconFull(gfx::Image& dst, const Theme& th, std::string_view name, double x, double y) {
  if (!Usable(x, y)) return;
  // Theme icons, and names the shared set lacks, fall back to DrawIcon at theme size.
  if (th.hasThemeIcon(name) || !icons::Has(name)) {
    DrawIcon(dst, th, name, x, y);
    return;
  }
  int size = icons::CellSize();
  // The border is drawn before the icon, so the icon covers anything beneath it.
  if (IconBorder b = iconBorder(name); b.Has) drawIconBorder(dst, b.Outer, b.Inner, x, y, size);
  drawItemIcon(dst, th, name, size, at(std::round(x), std::round(y)), x, y);
}

IconBorder iconBorder(std::string_view name) {
  if (!ItemBorder || name.empty()) return {};
  IconBorder b = ItemBorder(name);
  // A fully transparent outer colour counts as no border.
  if (!b.Has || b.Outer.A == 0) return {};
  return b;
}

void drawIconBorder(gfx::Image& dst, gfx::Color outer, gfx::Color inner, double x, double y,
                    int size) {
  if (!Usable(x, y)) return;
  static std::map<int, std::pair<gfx::Image, gfx::Image>> rings;
  auto it = rings.find(size);
  // For size 32 the outer 36-pixel ring at x - 2 covers x - 2 to x + 33, and the inner 34-pixel
  // ring at x - 1 covers x - 1 to x + 32. Both sit just outside the icon's x to x + 31.
  if (it == rings.end()) it = rings.emplace(size, std::pair{ring(size + 4), ring(size + 2)}).first;
  // A transparent inner colour reuses the outer one, giving a two-pixel ring of one colour.
  if (inner.A == 0) inner = outer;
  x = std::round(x);
  y = std::round(y);
  gfx::DrawImageOptions o = at(x - 2, y - 2);
  o.Scale.ScaleWithColor(outer);
  dst.DrawImage(it->second.first, o);
  gfx::DrawImageOptions i = at(x - 1, y - 1);
  i.Scale.ScaleWithColor(inner);
  dst.DrawImage(it->second.second, i);
}

void drawCursor(gfx::Image& dst, const Theme& th, double x, double y) {
  if (!th.cursor.Valid() || !Usable(x, y)) return;
  // The image is placed so that its hot spot lands on the floored pointer position.
  dst.DrawImage(th.cursor, at(std::floor(x) - th.cursorHotX, std::floor(y) - th.cursorHotY));
}

}  // namespace kestrel::ui
