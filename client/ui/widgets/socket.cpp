// Socket strips, drop checks and the verdict mark.
#include "client/ui/widgets/socket.hpp"

#include <algorithm>
#include <cmath>
#include <new>

#include "client/ui/core/keep.hpp"
#include "client/ui/theme/text.hpp"

namespace kestrel::ui {

namespace {

// One socket as recorded: its slot, its texts kept by the frame (the label already fitted).
struct SocketView {
  SlotView slot;
  Rect r;
  std::string_view mark, label;
  Tone markTone, labelTone;
  bool highlight;
  bool operator==(const SocketView&) const = default;
};

struct SocketsStep {
  const Theme* th;
  Items<SocketView> sockets;
  double s, lh;
  void operator()(gfx::Image& dst) const {
    for (const SocketView& k : sockets) {
      const Rect r = k.r;
      if (k.highlight) {
        gfx::StrokeRect(dst, r.X - 1.5, r.Y - 1.5, s + 3, s + 3, 1, th->Color(Tone::Highlight),
                        false);
      }
      drawSlot(dst, *th, k.slot, r.X, r.Y);
      if (!k.mark.empty()) {
        DrawText(dst, *th, k.mark, k.markTone, r.X + (s - th->TextWidth(k.mark)) / 2, r.Y - lh);
      }
      if (!k.label.empty()) {
        DrawText(dst, *th, k.label, k.labelTone, r.X + (s - th->TextWidth(k.label)) / 2, r.Y + s);
      }
    }
  }
  bool operator==(const SocketsStep&) const = default;
};

struct VerdictStep {
  bool ok;
  gfx::Color c;
  Rect r;
  void operator()(gfx::Image& dst) const { drawVerdict(dst, ok, c, r); }
  bool operator==(const VerdictStep&) const = default;
};

}  // namespace

std::vector<Rect> Sockets(Window& w, const std::vector<SocketSpec>& specs) {
  std::vector<Rect> rects;
  Sockets(w, specs, rects);
  return rects;
}

void Sockets(Window& w, const std::vector<SocketSpec>& specs, std::vector<Rect>& rects) {
  const Theme* th = &w.theme();
  const double s = SlotSize(*th), lh = th->lineH;
  const double x0 = w.ContentX(), iw = w.InnerWidth();
  const long long n = static_cast<long long>(specs.size());
  // Whole slots a row, at least 1; a pane wider than any screen (or not a number) stays in range.
  const double fits = std::floor(iw / 58);
  const long long perRow = fits >= 2 ? static_cast<long long>(std::min(fits, 1e9)) : 1;
  const double cellW = std::floor(iw / std::min(perRow, std::max(1LL, n)));
  const double pitch = s + 2 * lh + th->Spacing.Gap;
  const double top = w.ContentY();

  rects.clear();
  for (long long i = 0; i < n; i++) {
    const long long row = i / perRow, col = i % perRow;
    rects.push_back(
        Rect{x0 + col * cellW + std::floor((cellW - s) / 2), top + row * pitch + lh, s, s});
  }
  if (n == 0) return;
  w.Advance(((n + perRow - 1) / perRow) * pitch);

  Frame& f = w.Frame();
  SocketView* kept = f.Store().Uninitialized<SocketView>(specs.size());
  for (size_t i = 0; i < specs.size(); i++) {
    const SocketSpec& k = specs[i];
    const std::string_view label =
        k.Label.empty() ? std::string_view{} : keepFit(f, k.Label, cellW - 2);
    ::new (kept + i) SocketView{keepSlot(f, k.Slot), rects[i],    f.Keep(k.Mark), label,
                                k.MarkTone,          k.LabelTone, k.Highlight};
  }
  w.draw(SocketsStep{th, {kept, specs.size()}, s, lh});
}

DropCheckResult DropCheck(Window& w, Rect r, const DropAccepts& accepts) {
  DropCheckResult res;
  DropCheck(w, r, accepts, res);
  return res;
}

void DropCheck(Window& w, Rect r, const DropAccepts& accepts, DropCheckResult& res) {
  Frame& f = w.Frame();
  Drag* d = f.Drag();
  res.Dropped.reset();
  if (d == nullptr || !d->active || !r.Contains(f.In()->MouseX, f.In()->MouseY)) {
    res.Over.reset();
    return;
  }
  // The caller's copy, which accepts is shown: it may not change the drag. Assigned over an
  // engaged copy, it reuses that copy's storage.
  res.Over = *d->active;
  const bool ok = accepts && accepts(*res.Over);
  const Theme* th = f.Theme();
  w.draw(SliceStep{th, "row_highlight", r});  // something is over it
  // The verdict goes above the dragged item, which sits centred on the pointer over this slot.
  d->above.push_back(VerdictStep{ok, th->Color(ok ? Tone::Good : Tone::Bad), r});
  if (ok && f.In()->Released) {
    d->active.reset();
    res.Dropped = res.Over;
  }
}

void drawVerdict(gfx::Image& dst, bool ok, gfx::Color c, Rect r) {
  const double m = std::max(6.0, std::floor(r.W / 2));
  const double e = r.X + r.W - m, y0 = r.Y;
  if (ok) {
    gfx::StrokeLine(dst, e + 1, y0 + 0.55 * m, e + 0.4 * m, y0 + m - 1, 2, c, false);
    gfx::StrokeLine(dst, e + 0.4 * m, y0 + m - 1, e + m - 1, y0 + 1, 2, c, false);
  } else {
    gfx::StrokeLine(dst, e + 1, y0 + 1, e + m - 1, y0 + m - 1, 2, c, false);
    gfx::StrokeLine(dst, e + m - 1, y0 + 1, e + 1, y0 + m - 1, 2, c, false);
  }
}

}  // namespace kestrel::ui
