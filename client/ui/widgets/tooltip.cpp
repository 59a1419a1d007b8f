#include "client/ui/widgets/tooltip.hpp"

#include <algorithm>
#include <utility>

#include "client/ui/core/keep.hpp"
#include "client/ui/theme/text.hpp"

namespace kestrel::ui {

namespace {

// Lines are wrapped to this width; every piece keeps its line's tone.
constexpr double wrapWidth = 220;
// The panel's offset from the pointer: right of it, or this far left of it when flipped.
constexpr double offsetAfter = 14, offsetBefore = 6;

// The panel's start along one axis: after the pointer, before it when it would run past the
// screen's end, and never before 0.
double place(double mouse, double size, double screen) {
  double at = mouse + offsetAfter;
  if (at + size > screen) at = mouse - offsetBefore - size;
  return std::max(0.0, at);
}

// One wrapped piece of a line, kept by the frame, in its line's tone.
struct TipPiece {
  std::string_view text;
  Tone tone;
  bool operator==(const TipPiece&) const = default;
};

struct TooltipStep {
  const Theme* th;
  Rect r;
  double p, lh;
  Items<TipPiece> pieces;
  void operator()(gfx::Image& dst) const {
    drawSlice(dst, *th, "panel", r);
    for (size_t i = 0; i < pieces.size; i++) {
      DrawText(dst, *th, pieces[i].text, pieces[i].tone, r.X + p, r.Y + p + i * lh);
    }
  }
  bool operator==(const TooltipStep&) const = default;
};

}  // namespace

void Tooltip(Frame& f, const std::vector<TooltipLine>& lines) {
  if (lines.empty()) return;
  const Theme* th = f.Theme();
  thread_local std::vector<TipPiece> pieces;
  pieces.clear();
  double widest = 0;
  for (const TooltipLine& l : lines) {
    for (std::string_view s : keepWrap(f, l.Text, wrapWidth)) {
      widest = std::max(widest, th->TextWidth(s));
      pieces.push_back(TipPiece{s, l.Tone});
    }
  }
  const double p = th->Spacing.Padding, lh = th->lineH;
  const double w = widest + 2 * p, h = pieces.size() * lh + 2 * p;
  Rect r{place(f.In()->MouseX, w, f.W()), place(f.In()->MouseY, h, f.H()), w, h};
  f.addTop(TooltipStep{th, r, p, lh, f.Store().Array<TipPiece>(pieces)});
  detail::core(f).tooltip = r;
}

}  // namespace kestrel::ui
