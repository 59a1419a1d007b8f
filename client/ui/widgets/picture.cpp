/*
 * Reserves a full-width strip at a window's content cursor and records a step that, when the frame
 * is drawn, hands the caller a view of the target limited to that strip. Edges are floored to
 * whole pixels.
 */
#include "client/ui/widgets/picture.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace kestrel::ui {

namespace {

// A coordinate cut down to a whole pixel, kept inside int (NaN counts as 0).
int cut(double v) {
  if (std::isnan(v)) return 0;
  // Half the int range keeps x1 - x0 from overflowing.
  return static_cast<int>(std::clamp(std::floor(v), double{INT_MIN / 2}, double{INT_MAX / 2}));
}

}  // namespace

Rect pictureArea(Window& w, double height) {
  const Rect area{w.ContentX(), w.ContentY(), w.InnerWidth(), height};
  w.Advance(height + w.theme().Spacing.Gap);
  return area;
}

gfx::Image pictureView(gfx::Image& dst, Rect area) {
  const int x0 = cut(area.X), y0 = cut(area.Y);
  // Y 27, H 30.5 gives y1 = floor(57.5) = 57, so the view is 30 rows high.
  const int x1 = cut(area.X + area.W), y1 = cut(area.Y + area.H);
  return dst.SubImage(gfx::IRect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)});
}

Rect Picture(Window& w, double height, PictureDraw draw) {
  const Rect area = pictureArea(w, height);
  // With no drawer, the space is still reserved.
  if (!draw) return area;
  w.draw([area, draw = std::move(draw)](gfx::Image& dst) {
    gfx::Image view = pictureView(dst, area);
    draw(view, area);
  });
  return area;
}

}  // namespace kestrel::ui
