#include "client/ui/core/hints.hpp"

#include "client/ui/core/remap.hpp"
#include "client/ui/core/window.hpp"
#include "client/ui/theme/text.hpp"

namespace kestrel::ui {

namespace {

// The shown name of a key: its rename, or the key itself. The view lives as long as the
// renames stay as they are (the whole tick).
std::string_view shownKey(std::string_view key) {
  if (KeyRenames.empty()) return key;
  auto it = KeyRenames.find(std::string(key));
  return it == KeyRenames.end() ? key : std::string_view(it->second);
}

// The rectangles of a row, into storage reused from call to call.
std::span<const Rect> rowRects(const Theme& th, std::span<const HintView> hints, double x,
                               double y) {
  thread_local std::vector<Rect> rects;
  rects.clear();
  const double r = th.Spacing.RowPad;
  for (const HintView& h : hints) {
    double w = 6 + th.TextWidth(shownKey(h.Key)) + 3 + th.TextWidth(h.Label) + 2 * r;
    rects.push_back(Rect{x, y, w, th.lineH + 2 * r});
    x += w + r + 4;
  }
  return rects;
}

double drawRow(gfx::Image* dst, const Theme& th, std::span<const HintView> hints, int lit, double x,
               double y) {
  std::span<const Rect> rects = rowRects(th, hints, x, y);
  if (rects.empty()) return 0;
  if (dst != nullptr) {
    const double r = th.Spacing.RowPad;
    const NineSlice* cap = th.nineSlice("keycap");
    for (size_t i = 0; i < hints.size(); i++) {
      const Rect& b = rects[i];
      std::string_view key = shownKey(hints[i].Key);
      double kw = th.TextWidth(key);
      if (cap != nullptr) cap->Draw(*dst, Rect{b.X, b.Y, 6 + kw, b.H});
      DrawText(*dst, th, key, Tone::Text, b.X + 3, b.Y + r);
      Tone tone = static_cast<int>(i) == lit ? Tone::Highlight : Tone::Dim;
      DrawText(*dst, th, hints[i].Label, tone, b.X + 6 + kw + 3, b.Y + r);
    }
  }
  const Rect& end = rects.back();
  return end.X + end.W + th.Spacing.RowPad + 4 - x;
}

int clickRow(Frame& f, std::span<const HintView> hints, double x, double y) {
  std::span<const Rect> rects = rowRects(*f.Theme(), hints, x, y);
  Input& in = *f.In();
  for (size_t i = 0; i < hints.size(); i++) {
    std::optional<Key> k = keyByName(shownKey(hints[i].Key));
    if (!k || !rects[i].Contains(in.MouseX, in.MouseY)) continue;
    // The key acts in the next tick, through whatever listens to it; a click someone else
    // took only lights the hint.
    if (in.TakeClick()) QueueKey(*k);
    return static_cast<int>(i);
  }
  return -1;
}

// Views of the caller's hints, in storage reused from call to call.
std::span<const HintView> viewsOf(const std::vector<Hint>& hints) {
  thread_local std::vector<HintView> views;
  views.clear();
  for (const Hint& h : hints) views.push_back(HintView{h.Key, h.Label});
  return views;
}

// A row of hints as recorded, with the lit one; on a badge when bar is set.
struct RowStep {
  const Theme* th;
  Items<HintView> hints;  // kept by the frame
  int lit;
  double x, y;
  bool badge;
  Rect bar;
  void operator()(gfx::Image& dst) const {
    if (badge) {
      drawSlice(dst, *th, "badge", bar);
    }
    drawRow(&dst, *th, hints, lit, x, y);
  }
  bool operator==(const RowStep&) const = default;
};

}  // namespace

std::string hintKey(const Hint& h) {
  return std::string(shownKey(h.Key));
}

Items<HintView> keepHints(Frame& f, std::span<const Hint> hints) {
  return f.Store().Each<HintView>(hints, [&f](const Hint& h) {
    return HintView{f.Keep(h.Key), f.Keep(h.Label)};
  });
}

std::vector<Rect> hintRects(const Theme& th, const std::vector<Hint>& hints, double x, double y) {
  std::span<const Rect> rects = rowRects(th, viewsOf(hints), x, y);
  return {rects.begin(), rects.end()};
}

double drawHintsHover(gfx::Image* dst, const Theme& th, const std::vector<Hint>& hints, int lit,
                      double x, double y) {
  return drawRow(dst, th, viewsOf(hints), lit, x, y);
}

int clickHints(Frame& f, const std::vector<Hint>& hints, double x, double y) {
  return clickRow(f, viewsOf(hints), x, y);
}

std::pair<double, double> HintBarSize(const Theme& th, const std::vector<Hint>& hints) {
  const double r = th.Spacing.RowPad;
  double w = drawHintsHover(nullptr, th, hints, -1, 0, 0);
  return {w + 2 * (2 + r), 2 * (2 + r) + 2 * r + th.lineH};
}

Rect HintBar(Frame& f, const std::vector<Hint>& hints, double x, double y) {
  if (!Usable(x, y)) return {};
  const Theme* th = f.Theme();
  auto [w, h] = HintBarSize(*th, hints);
  Rect bar{x, y, w, h};
  detail::core(f).solid.push_back(bar);
  const double c = th->Spacing.RowPad + 2;
  int lit = clickHints(f, hints, x + c, y + c);
  f.add(RowStep{th, keepHints(f, hints), lit, bar.X + c, bar.Y + c, true, bar});
  return bar;
}

double Hints(Frame& f, const std::vector<Hint>& hints, double x, double y) {
  return keptHints(f, keepHints(f, hints), x, y);
}

double keptHints(Frame& f, Items<HintView> hints, double x, double y) {
  if (!Usable(x, y)) return 0;
  const Theme* th = f.Theme();
  int lit = clickRow(f, hints, x, y);
  f.add(RowStep{th, hints, lit, x, y, false, {}});
  return drawRow(nullptr, *th, hints, lit, x, y);
}

// A window's footer row, recorded after the window's content.
void windowHints(Frame& f, Items<HintView> hints, double x, double y) {
  keptHints(f, hints, x, y);
}

}  // namespace kestrel::ui
