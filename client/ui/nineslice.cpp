#include "client/ui/nineslice.hpp"

#include <algorithm>
#include <cmath>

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

std::vector<slicePart> sliceParts(int w, int h, int left, int top, int right, int bottom,
                                  Rect dst) {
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
  std::vector<slicePart> parts;
  parts.reserve(9);
  double y = dst.Y;
  for (int row = 0; row < 3; row++) {
    double x = dst.X;
    for (int col = 0; col < 3; col++) {
      gfx::IRect src{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
      if (src.W > 0 && src.H > 0 && cw[col] > 0 && ch[row] > 0)
        parts.push_back({src, Rect{x, y, cw[col], ch[row]}});
      x += cw[col];
    }
    y += ch[row];
  }
  return parts;
}

void NineSlice::Draw(gfx::Image& dst, Rect r) const {
  if (!img.Valid()) return;
  Rect s = snap(r.X, r.Y, r.W, r.H);
  for (const slicePart& p : sliceParts(w, h, left, top, right, bottom, s)) {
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
  const int tw = src.W, th = src.H;
  if (tw <= 0 || th <= 0) return;
  // Only tiles that can reach the target's bounds are drawn: a long strip in a small view (or a
  // partial fill) costs what it shows.
  const gfx::IRect b = dst.Bounds();
  auto first = [](double from, double origin, int step) {
    return from > origin ? std::floor((from - origin) / step) * step : 0.0;
  };
  for (double ty = first(b.Y, d.Y, th); ty < d.H && d.Y + ty < b.Y + b.H; ty += th) {
    int ch = pixel(std::min<double>(th, d.H - ty));
    for (double tx = first(b.X, d.X, tw); tx < d.W && d.X + tx < b.X + b.W; tx += tw) {
      int cw = pixel(std::min<double>(tw, d.W - tx));
      if (cw <= 0 || ch <= 0) continue;
      gfx::DrawImageOptions opts;
      opts.Geo.Translate(d.X + tx, d.Y + ty);
      dst.DrawImage(img.SubImage({src.X, src.Y, cw, ch}), opts);
    }
  }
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

}  // namespace kestrel::ui
