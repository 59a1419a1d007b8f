// Nine-slice pictures: a small theme picture drawn at any size with its corners kept at their
// pixel size and its edges and centre stretched or repeated.
#pragma once

#include <vector>

#include "client/gfx/gfx.hpp"
#include "client/ui/types.hpp"

namespace kestrel::ui {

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

// Each value brought to the nearest whole number, halves away from zero.
Rect snap(double x, double y, double w, double h);

}  // namespace kestrel::ui
