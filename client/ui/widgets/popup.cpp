// Popup: a panel with an optional title and a list, on the frame's top layer. It stays inside
// the screen (a popup taller than the screen scrolls its list), takes the clicks that land on it
// and closes on Escape or a click outside.
#include "client/ui/widgets/popup.hpp"

#include <algorithm>

#include "client/ui/core/focus.hpp"
#include "client/ui/core/keep.hpp"
#include "client/ui/theme/text.hpp"

namespace kestrel::ui {

double popupTitleHeight(const Theme& th, std::string_view title) {
  return title.empty() ? 0 : th.lineH + th.Spacing.Gap;
}

namespace {

// The height the popup's list takes with every row shown: its header, its rows (one line for
// the empty text when there are none) and the gaps above its sections.
double listHeight(const Theme& th, const listMetrics& m, const std::vector<Row>& rows,
                  const ListOpts& opts) {
  double h = (opts.Columns.empty() ? 0 : m.rowH) + m.rowH * std::max<double>(1, rows.size());
  for (size_t i = 1; i < rows.size() && opts.SectionGap; i++) {
    if (rows[i].Section) h += th.Spacing.Gap;
  }
  return h;
}

std::pair<double, double> popupSize(const Theme& th, const listMetrics& m, std::string_view title,
                                    const std::vector<Row>& rows, const ListOpts& opts) {
  const double P = th.Spacing.Padding, R = th.Spacing.RowPad;
  double widest = th.TextWidth(title);
  for (const Row& r : rows) {
    const double label = th.TextWidth(r.Label), value = r.Value.empty() ? 0 : th.TextWidth(r.Value);
    double w = label + m.keyW + m.iconW + 2 * R + 4;
    if (!r.Value.empty()) w += 3 * R + value;
    // Digits and icons together, notes and indented rows need more than that to show their text
    // unshortened.
    double whole = m.rowLabelX(r, Rect{}, R) + label + R + 1;
    if (!r.Value.empty()) whole += 2 * R + value;
    if (r.Note) whole = 2 * m.labelX(R) + label;
    if (opts.Indent && !r.Section && !r.Button) whole += 2 * P;
    widest = std::max({widest, w, whole});
  }
  if (rows.empty()) widest = std::max(widest, th.TextWidth(emptyText(opts.Empty)) + 2 * R);
  return {2 * P + widest, popupTitleHeight(th, title) + listHeight(th, m, rows, opts) + 2 * P};
}

// The popup's panel and title.
struct PanelStep {
  const Theme* th;
  Rect r;
  std::string_view title;  // kept by the frame
  double P;
  void operator()(gfx::Image& dst) const {
    drawSlice(dst, *th, "panel", r);
    if (!title.empty()) DrawText(dst, *th, title, Tone::Title, r.X + P, r.Y + P);
  }
  bool operator==(const PanelStep&) const = default;
};

}  // namespace

std::pair<double, double> PopupSize(const Theme& th, std::string_view title,
                                    const std::vector<Row>& rows, const ListOpts& opts) {
  return popupSize(th, listMetrics(th, rows, opts), title, rows, opts);
}

std::pair<int, bool> Popup(Frame& f, PopupState& st, std::string_view title,
                           const std::vector<Row>& rows, const ListOpts& opts) {
  const Theme* th = f.Theme();
  Input& in = *f.In();
  auto restore = detail::uncover(f);
  const ModalTurn modal(in);  // above every field: its keys come first
  const double P = th->Spacing.Padding;
  const listMetrics m(*th, rows, opts);
  auto [w, h] = popupSize(*th, m, title, rows, opts);
  if (h > f.H()) {
    // Taller than the screen: the popup takes the screen's height and its list scrolls (wheel,
    // keys, the selected row kept in view), a scrollbar's width wider so no label is cut.
    h = std::max(0.0, f.H());
    w += 8;
  }
  // max after min: a popup wider than the screen sits at 0, and a NaN edge becomes 0.
  st.X = std::max(0.0, std::min(st.X, f.W() - w));
  st.Y = std::max(0.0, std::min(st.Y, f.H() - h));
  const Rect r{st.X, st.Y, w, h};
  const bool inside = r.Contains(in.MouseX, in.MouseY);
  if (in.TakeKey(Key::Escape) ||
      (((in.Clicked && !in.ClickUsed()) || in.RightClicked) && !inside)) {
    restore();
    return {-1, true};
  }

  detail::core(f).solid.push_back(r);
  const std::string_view shown = title.empty() ? std::string_view() : keepFit(f, title, w - 2 * P);
  f.addTop(PanelStep{th, r, shown, P});
  AddStep add = [&f](DrawStep s) { f.addTop(std::move(s)); };
  const int result = ListAt(f, st.List, rows, add, r.X + P, r.Y + P + popupTitleHeight(*th, title),
                            w - 2 * P, h - 2 * P - popupTitleHeight(*th, title), opts)
                         .first;
  if (inside) {
    if (in.Clicked) in.TakeClick();
    in.RightClicked = false;
  }
  restore();
  return {result, false};
}

}  // namespace kestrel::ui
