#include "client/ui/theme/nineslice.hpp"

#include <algorithm>
#include <cmath>

#include "client/ui/theme/theme.hpp"

namespace kestrel::ui {

namespace {

// A whole pixel value as an int, clamped so that absurd rectangles cannot overflow.
int pixel(double v) {
  if (!(v == v)) return 0;  // NaN
  return static_cast<int>(std::clamp(v, -1e9, 1e9));
}

}  // namespace

Rect snap(double x, double y, double w, double h) {
  // std::round brings halves away from zero.
  return Rect{std::round(x), std::round(y), std::round(w), std::round(h)};
}

namespace {

// sliceParts into a fixed array (drawing makes no list): answers how many parts there are.
int cutParts(int w, int h, int left, int top, int right, int bottom, Rect dst,
             slicePart (&parts)[9]) {
  // Extra images may carry negative borders (only the required ones are refused them): such a
  // border counts as 0, and none reaches past the picture, so no edge below can overflow.
  auto border = [](int b, int size) { return std::clamp(b, 0, std::max(size, 0)); };
  left = border(left, w);
  right = border(right, w);
  top = border(top, h);
  bottom = border(bottom, h);
  const int sx[4] = {0, left, w - right, w};
  const int sy[4] = {0, top, h - bottom, h};
  // Corners keep their size even when dst is smaller than the borders: the drawing then
  // reaches past dst's right or bottom edge.
  const double cw[3] = {double(left), std::max(0.0, dst.W - (left + right)), double(right)};
  const double ch[3] = {double(top), std::max(0.0, dst.H - (top + bottom)), double(bottom)};
  int n = 0;
  double y = dst.Y;
  for (int row = 0; row < 3; row++) {
    double x = dst.X;
    for (int col = 0; col < 3; col++) {
      gfx::IRect src{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
      if (src.W > 0 && src.H > 0 && cw[col] > 0 && ch[row] > 0)
        parts[n++] = slicePart{src, Rect{x, y, cw[col], ch[row]}};
      x += cw[col];
    }
    y += ch[row];
  }
  return n;
}

}  // namespace

std::vector<slicePart> sliceParts(int w, int h, int left, int top, int right, int bottom,
                                  Rect dst) {
  slicePart parts[9];
  int n = cutParts(w, h, left, top, right, bottom, dst, parts);
  return std::vector<slicePart>(parts, parts + n);
}

void NineSlice::Draw(gfx::Image& dst, Rect r) const {
  if (!img.Valid()) return;
  Rect s = snap(r.X, r.Y, r.W, r.H);
  slicePart parts[9];
  const int n = cutParts(w, h, left, top, right, bottom, s, parts);
  for (int i = 0; i < n; i++) {
    const slicePart& p = parts[i];
    if (tile) {
      drawTiled(dst, p.src, p.dst);
      continue;
    }
    gfx::DrawImageOptions opts;
    opts.Geo.Scale(p.dst.W / p.src.W, p.dst.H / p.src.H);
    opts.Geo.Translate(p.dst.X, p.dst.Y);
    dst.DrawImage(img.SubImage(p.src), opts);
  }
}

void NineSlice::drawTiled(gfx::Image& dst, gfx::IRect src, Rect d) const {
  if (src.W <= 0 || src.H <= 0) return;
  // One pass over the part: the last tile of each row and column is cut at the part's edge
  // (a fractional size covers its whole pixels), and only what the target's view shows is
  // touched, so a long strip in a small view or a partial fill costs what it shows.
  gfx::IRect target{pixel(d.X), pixel(d.Y), pixel(std::floor(d.W)), pixel(std::floor(d.H))};
  dst.DrawTiled(img, src, target);
}

void NineSlice::DrawClipped(gfx::Image& dst, Rect r, double frac) const {
  if (!(frac > 0)) return;  // 0, below 0 and NaN draw nothing
  frac = std::min(frac, 1.0);
  Rect s = snap(r.X, r.Y, r.W, r.H);
  int cw = pixel(std::round(frac * s.W));
  // The view keeps the target's coordinates, so the full layout is drawn and only cut.
  gfx::Image clipped = dst.SubImage({pixel(s.X), pixel(s.Y), cw, pixel(s.H)});
  Draw(clipped, s);
}

void drawSlice(gfx::Image& dst, const Theme& th, std::string_view name, Rect r) {
  if (const NineSlice* s = th.nineSlice(name)) s->Draw(dst, r);
}

}  // namespace kestrel::ui
