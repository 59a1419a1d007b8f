// Nine-slice pictures: a small theme picture drawn at any size with its corners kept at their
// pixel size and its edges and centre stretched or repeated.
#pragma once

#include <string_view>
#include <vector>

#include "client/gfx/gfx.hpp"
#include "client/ui/theme/types.hpp"

namespace kestrel::ui {

class Theme;

// One piece of a nine-slice drawing: a rectangle of the picture and where it goes.
struct slicePart {
  gfx::IRect src;  // in picture pixels
  Rect dst;        // on the target
  bool operator==(const slicePart&) const = default;
};

// A theme picture with its border widths. The theme guarantees left + right < w and
// top + bottom < h, so the centre is never empty.
struct NineSlice {
  gfx::Image img;
  int w = 0, h = 0;
  int left = 0, top = 0, right = 0, bottom = 0;
  bool tile = false;  // repeat the edges and centre instead of stretching them

  // Draws the picture filling r (snapped to whole pixels). A rectangle smaller than the
  // borders still draws the corners at full size, reaching past r.
  void Draw(gfx::Image& dst, Rect r) const;
  // Lays the picture out for all of r but shows only its left frac part (clamped to 0..1).
  void DrawClipped(gfx::Image& dst, Rect r, double frac) const;
  // Repeats the picture piece src over d from its top-left, cutting the last row and column.
  void drawTiled(gfx::Image& dst, gfx::IRect src, Rect d) const;
};

// The pieces of a picture w x h with the given borders drawn into dst (already snapped), row by
// row, left to right; empty pieces are left out. A negative border counts as 0.
std::vector<slicePart> sliceParts(int w, int h, int left, int top, int right, int bottom, Rect dst);

// Draws the theme's nine-slice picture of that name filling r; nothing when the theme has none.
void drawSlice(gfx::Image& dst, const Theme& th, std::string_view name, Rect r);

// drawSlice as a recorded step, comparable with an earlier frame's. The name outlives the frame
// (a literal).
struct SliceStep {
  const Theme* th = nullptr;
  std::string_view name;
  Rect r;
  void operator()(gfx::Image& dst) const { drawSlice(dst, *th, name, r); }
  bool operator==(const SliceStep&) const = default;
};

// Each value brought to the nearest whole number, halves away from zero.
Rect snap(double x, double y, double w, double h);

}  // namespace kestrel::ui
