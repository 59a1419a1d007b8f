/*
 * Lays out, draws and clicks rows of key hints, each a keycap with the key's shown name followed
 * by a label. hintRects is the only source of geometry. Drawing and clickHints call it with the
 * same origin, so the clickable boxes match what is drawn. drawHintsHover with a null image only
 * measures. Hints and HintBar handle the click while the frame is built, then record a draw step
 * that holds copies of the hints and the lit index.
 */
#include "client/ui/hints.hpp"

#include "client/ui/draw.hpp"
#include "client/ui/remap.hpp"
#include "client/ui/window.hpp"

namespace kestrel::ui {

// clickHints turns this shown name back into a key through keyByName, so a renamed key must still
// parse.
std::string hintKey(const Hint& h) {
  auto it = KeyRenames.find(h.Key);
  return it == KeyRenames.end() ? h.Key : it->second;
}

std::vector<Rect> hintRects(const Theme& th, const std::vector<Hint>& hints, double x, double y) {
  const double r = th.Spacing.RowPad;
  std::vector<Rect> rects;
  rects.reserve(hints.size());
  for (const Hint& h : hints) {
    // Keycap padding 6, key text, gap 3, label, then RowPad on each side. Key 7 wide, label 28,
    // RowPad 2 gives 48, and the next hint starts 48 + 2 + 4 = 54 further right.
    double w = 6 + th.TextWidth(hintKey(h)) + 3 + th.TextWidth(h.Label) + 2 * r;
    rects.push_back(Rect{x, y, w, th.lineH + 2 * r});
    x += w + r + 4;
  }
  return rects;
}

double drawHintsHover(gfx::Image* dst, const Theme& th, const std::vector<Hint>& hints, int lit,
                      double x, double y) {
  std::vector<Rect> rects = hintRects(th, hints, x, y);
  if (rects.empty()) return 0;
  if (dst != nullptr) {
    const double r = th.Spacing.RowPad;
    const NineSlice* cap = th.nineSlice("keycap");
    for (size_t i = 0; i < hints.size(); i++) {
      const Rect& b = rects[i];
      std::string key = hintKey(hints[i]);
      double kw = th.TextWidth(key);
      // The keycap covers only the key text plus 6; the label is drawn 3 pixels past it.
      if (cap != nullptr) cap->Draw(*dst, Rect{b.X, b.Y, 6 + kw, b.H});
      drawText(*dst, th, key, Tone::Text, b.X + 3, b.Y + r);
      // lit comes from clickHints; -1 lights none.
      Tone tone = static_cast<int>(i) == lit ? Tone::Highlight : Tone::Dim;
      drawText(*dst, th, hints[i].Label, tone, b.X + 6 + kw + 3, b.Y + r);
    }
  }
  const Rect& end = rects.back();
  // Width from x to the last hint's right edge plus the same RowPad + 4 step hintRects leaves
  // between hints; an empty list gives 0.
  return end.X + end.W + th.Spacing.RowPad + 4 - x;
}

int clickHints(Frame& f, const std::vector<Hint>& hints, double x, double y) {
  std::vector<Rect> rects = hintRects(*f.Theme, hints, x, y);
  Input& in = *f.In;
  for (size_t i = 0; i < hints.size(); i++) {
    std::optional<Key> k = keyByName(hintKey(hints[i]));
    // A hint whose name is not a known key is never lit or clicked; the first hint under the mouse
    // wins.
    if (!k || !rects[i].Contains(in.MouseX, in.MouseY)) continue;
    // The key acts in the next tick, through whatever listens to it; a click someone else
    // took only lights the hint.
    if (in.TakeClick()) QueueKey(*k);
    return static_cast<int>(i);
  }
  return -1;
}

std::pair<double, double> HintBarSize(const Theme& th, const std::vector<Hint>& hints) {
  const double r = th.Spacing.RowPad;
  double w = drawHintsHover(nullptr, th, hints, -1, 0, 0);
  // The bar adds a border of 2 + RowPad on every side. With RowPad 2 and lineH 13 the height is 8
  // + 4 + 13 = 25.
  return {w + 2 * (2 + r), 2 * (2 + r) + 2 * r + th.lineH};
}

Rect HintBar(Frame& f, const std::vector<Hint>& hints, double x, double y) {
  const Theme* th = f.Theme;
  auto [w, h] = HintBarSize(*th, hints);
  Rect bar{x, y, w, h};
  f.solid.push_back(bar);
  // Same inset as the border in HintBarSize, so the hints sit inside the badge and clicks are
  // tested where they are drawn.
  const double c = th->Spacing.RowPad + 2;
  int lit = clickHints(f, hints, x + c, y + c);
  f.add([th, bar, hints, lit, c](gfx::Image& dst) {
    if (const NineSlice* s = th->nineSlice("badge")) s->Draw(dst, bar);
    drawHintsHover(&dst, *th, hints, lit, bar.X + c, bar.Y + c);
  });
  return bar;
}

double Hints(Frame& f, const std::vector<Hint>& hints, double x, double y) {
  const Theme* th = f.Theme;
  int lit = clickHints(f, hints, x, y);
  f.add([th, hints, lit, x, y](gfx::Image& dst) { drawHintsHover(&dst, *th, hints, lit, x, y); });
  // Measures again with the same origin, so the width returned matches the drawn row.
  return drawHintsHover(nullptr, *th, hints, lit, x, y);
}

// A window's footer row, recorded after the window's content.
void windowHints(Frame& f, const std::vector<Hint>& hints, double x, double y) {
  Hints(f, hints, x, y);
}

}  // namespace kestrel::ui
