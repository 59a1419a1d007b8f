// Socket strips, drop checks and the verdict mark.
#include "client/ui/socket.hpp"

#include <algorithm>
#include <cmath>

#include "client/ui/draw.hpp"

namespace kestrel::ui {

// Cells are at least 58 wide and at least one fits per row; with iw 200, perRow is 3, and two
// sockets get cellW 100 each, with each slot centred in its cell. A row's pitch leaves a line
// above the slot for the mark and one below for the label, hence the rectangles' + lh.
std::vector<Rect> Sockets(Window& w, const std::vector<SocketSpec>& specs) {
  const Theme* th = &w.theme();
  const double s = SlotSize(*th), lh = th->lineH;
  const double x0 = w.x + w.pad(), iw = w.InnerWidth();
  const long long n = static_cast<long long>(specs.size());
  // Whole slots a row, at least 1; a pane wider than any screen (or not a number) stays in range.
  const double fits = std::floor(iw / 58);
  const long long perRow = fits >= 2 ? static_cast<long long>(std::min(fits, 1e9)) : 1;
  const double cellW = std::floor(iw / std::min(perRow, std::max(1LL, n)));
  const double pitch = s + 2 * lh + th->Spacing.Gap;
  const double top = w.cy;

  std::vector<Rect> rects;
  for (long long i = 0; i < n; i++) {
    const long long row = i / perRow, col = i % perRow;
    rects.push_back(
        Rect{x0 + col * cellW + std::floor((cellW - s) / 2), top + row * pitch + lh, s, s});
  }
  // With no sockets neither the cursor nor the drawing is touched.
  if (n == 0) return rects;
  // Rounded-up division: 7 sockets at 3 per row take 3 rows.
  w.cy += ((n + perRow - 1) / perRow) * pitch;

  w.draw([th, specs, rects, s, lh, cellW](gfx::Image& dst) {
    for (size_t i = 0; i < specs.size(); i++) {
      const SocketSpec& k = specs[i];
      const Rect r = rects[i];
      if (k.Highlight) {
        // The highlight frame sits 1.5 pixels outside the slot, so it does not cover the slot
        // picture.
        gfx::StrokeRect(dst, r.X - 1.5, r.Y - 1.5, s + 3, s + 3, 1, th->Color(Tone::Highlight),
                        false);
      }
      drawSlot(dst, *th, k.Slot, r.X, r.Y);
      if (!k.Mark.empty()) {
        drawText(dst, *th, k.Mark, k.MarkTone, r.X + (s - th->TextWidth(k.Mark)) / 2, r.Y - lh);
      }
      if (!k.Label.empty()) {
        // The label may be wider than the slot but is cut to its cell, less 2 pixels.
        const std::string label = fit(*th, k.Label, cellW - 2);
        drawText(dst, *th, label, k.LabelTone, r.X + (s - th->TextWidth(label)) / 2, r.Y + s);
      }
    }
  });
  return rects;
}

DropCheckResult DropCheck(Window& w, Rect r, const DropAccepts& accepts) {
  Frame& f = *w.f;
  Drag* d = f.Drag;
  // Without an active drag over r, the result is empty and nothing is drawn.
  if (d == nullptr || !d->active || !r.Contains(f.In->MouseX, f.In->MouseY)) return {};
  DragPayload p = *d->active;
  // accepts gets its own copy: it may not change the drag.
  const bool ok = accepts && accepts(DragPayload(p));
  const Theme* th = f.Theme;
  w.draw([th, r](gfx::Image& dst) {
    if (const NineSlice* s = th->nineSlice("row_highlight")) s->Draw(dst, r);
  });
  // The verdict goes above the dragged item, which sits centred on the pointer over this slot.
  d->above.push_back([c = th->Color(ok ? Tone::Good : Tone::Bad), r, ok](gfx::Image& dst) {
    drawVerdict(dst, ok, c, r);
  });
  // A drop completes only when accepted and released over r. Clearing active hands the payload out
  // once; the payload then fills both members, and otherwise only the first.
  if (ok && f.In->Released) {
    d->active.reset();
    return {p, p};
  }
  return {p, std::nullopt};
}

void drawVerdict(gfx::Image& dst, bool ok, gfx::Color c, Rect r) {
  // The mark is half of r's width, at least 6, in its top-right corner: r.W 40 gives a 20-pixel
  // mark starting at X + 20.
  const double m = std::max(6.0, std::floor(r.W / 2));
  const double e = r.X + r.W - m, y0 = r.Y;
  if (ok) {
    // Two strokes make a tick for an accepted drop; the else branch draws a cross.
    gfx::StrokeLine(dst, e + 1, y0 + 0.55 * m, e + 0.4 * m, y0 + m - 1, 2, c, false);
    gfx::StrokeLine(dst, e + 0.4 * m, y0 + m - 1, e + m - 1, y0 + 1, 2, c, false);
  } else {
    gfx::StrokeLine(dst, e + 1, y0 + 1, e + m - 1, y0 + m - 1, 2, c, false);
    gfx::StrokeLine(dst, e + m - 1, y0 + 1, e + 1, y0 + m - 1, 2, c, false);
  }
}

}  // namespace kestrel::ui
