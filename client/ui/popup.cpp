// Popup: a panel with an optional title and a list, on the frame's top layer. It stays inside
// the screen, takes the clicks that land on it and closes on Escape or a click outside.
#include "client/ui/popup.hpp"

#include <algorithm>

#include "client/ui/draw.hpp"

namespace kestrel::ui {

double popupTitleHeight(const Theme& th, std::string_view title) {
  return title.empty() ? 0 : th.lineH + th.Spacing.Gap;
}

std::pair<double, double> PopupSize(const Theme& th, std::string_view title,
                                    const std::vector<Row>& rows, const ListOpts& opts) {
  const listMetrics m(th, rows, opts);
  const double P = th.Spacing.Padding, R = th.Spacing.RowPad;
  double widest = th.TextWidth(title);
  for (const Row& r : rows) {
    double w = th.TextWidth(r.Label) + m.keyW + m.iconW + 2 * R + 4;
    if (!r.Value.empty()) w += 3 * R + th.TextWidth(r.Value);
    widest = std::max(widest, w);
  }
  double h = popupTitleHeight(th, title) + m.rowH * static_cast<double>(rows.size()) + 2 * P;
  return {2 * P + widest, h};
}

std::pair<int, bool> Popup(Frame& f, PopupState& st, std::string_view title,
                           const std::vector<Row>& rows, const ListOpts& opts) {
  const Theme* th = f.Theme;
  Input& in = *f.In;
  auto restore = f.uncover();
  const double P = th->Spacing.Padding;
  auto [w, h] = PopupSize(*th, title, rows, opts);
  // max after min: a popup wider than the screen sits at 0, and a NaN edge becomes 0.
  st.X = std::max(0.0, std::min(st.X, f.W - w));
  st.Y = std::max(0.0, std::min(st.Y, f.H - h));
  const Rect r{st.X, st.Y, w, h};
  const bool inside = r.Contains(in.MouseX, in.MouseY);
  if (in.TakeKey(Key::Escape) ||
      (((in.Clicked && !in.ClickUsed()) || in.RightClicked) && !inside)) {
    restore();
    return {-1, true};
  }

  f.solid.push_back(r);
  std::string shown = title.empty() ? "" : fit(*th, title, w - 2 * P);
  f.addTop([th, r, shown, P](gfx::Image& dst) {
    if (const NineSlice* s = th->nineSlice("panel")) s->Draw(dst, r);
    if (!shown.empty()) drawText(dst, *th, shown, Tone::Title, r.X + P, r.Y + P);
  });
  const double rowH = listMetrics(*th, rows, opts).rowH;
  AddStep add = [&f](DrawStep s) { f.addTop(std::move(s)); };
  auto [result, used] = list(f, st.List, rows, add, r.X + P, r.Y + P + popupTitleHeight(*th, title),
                             w - 2 * P, static_cast<double>(rows.size()) * rowH, opts);
  (void)used;
  if (inside) {
    if (in.Clicked) in.TakeClick();
    in.RightClicked = false;
  }
  restore();
  return {result, false};
}

}  // namespace kestrel::ui
