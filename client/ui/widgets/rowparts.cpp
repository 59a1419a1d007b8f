// Inline row parts (plain texts, toggles, option choosers), the option popups they open (row
// choices), and the geometry of row steppers.
#include <algorithm>
#include <cmath>

#include "client/ui/widgets/list.hpp"
#include "client/ui/widgets/popup.hpp"
#include "client/ui/widgets/slots.hpp"

namespace kestrel::ui {

namespace {

// The rows of a chooser's popup, one per option. Written over storage kept by the thread, so
// that an open popup does not make its rows anew every tick; the popup's list reads them only
// while it is built.
const std::vector<Row>& optionRows(const RowPart& part) {
  thread_local std::vector<Row> rows;
  const size_t n = part.Options ? part.Options->size() : 0;
  rows.resize(n);
  for (size_t i = 0; i < n; i++) rows[i].Label.assign((*part.Options)[i]);
  return rows;
}

// Part rectangles for one question at a time: read before anything is called back.
std::vector<Rect>& partScratch() {
  thread_local std::vector<Rect> rects;
  return rects;
}

}  // namespace

std::vector<Rect> partRects(const Theme& th, const listMetrics& m, Rect r, const Row& row) {
  std::vector<Rect> rects;
  partRectsInto(rects, th, m, r, row);
  return rects;
}

void partRectsInto(std::vector<Rect>& rects, const Theme& th, const listMetrics& m, Rect r,
                   const Row& row) {
  const double pad = th.Spacing.RowPad;
  double x = row.PartsAt > 0 ? r.X + std::round(r.W * row.PartsAt)
                             : m.rowLabelX(row, r, pad) + th.TextWidth(row.Label) + 2 * pad;
  rects.clear();
  for (const RowPart& part : row.Parts) {
    Rect pr{x, r.Y + 1, 0, r.H - 2};
    if (part.Options) {
      double widest = 0;
      for (const std::string& o : *part.Options) widest = std::max(widest, th.TextWidth(o));
      pr.W = widest + 10 + 2 * pad;
    } else if (part.Toggle) {
      pr.W = th.TextWidth(part.Text) + 2 + 2 * pad;
    } else {
      pr = Rect{x, r.Y, th.TextWidth(part.Text), r.H};
    }
    rects.push_back(pr);
    x += pr.W + 2 * pad;
  }
}

std::vector<Rect> PartRects(const Theme& th, Rect r, const Row& row) {
  return partRects(th, listMetrics(th, {row}, ListOpts{}), r, row);
}

int nextChooser(const Row& row, int from) {
  for (int j = std::max(0, from); j < static_cast<int>(row.Parts.size()); j++) {
    if (row.Parts[j].Options) return j;
  }
  return -1;
}

void openChoice(ListState& st, const std::vector<Row>& rows, int row, int part, bool keys) {
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  const auto& parts = rows[row].Parts;
  if (part < 0 || part >= static_cast<int>(parts.size())) return;
  auto c = std::make_shared<rowChoice>();
  c->row = row;
  c->part = part;
  c->popup.List.Selected = parts[part].Selected;
  c->keys = keys;
  st.choice = std::move(c);
}

void rowChoices(Frame& f, ListState& st, const std::vector<Row>& rows,
                const std::vector<Rect>& rects, const listMetrics& m, const ListOpts& opts) {
  const Theme& th = *f.Theme();
  Input& in = *f.In();
  const int first = st.Scroll, shown = static_cast<int>(rects.size());
  if (st.choice) {
    // Held by value: Choose may change the caller's rows, and opening the next choice replaces
    // the state's choice.
    std::shared_ptr<rowChoice> c = st.choice;
    bool visible =
        c->row >= first && c->row < first + shown && c->row < static_cast<int>(rows.size());
    const Row* row = visible ? &rows[c->row] : nullptr;
    if (!row || c->part < 0 || c->part >= static_cast<int>(row->Parts.size()) ||
        !row->Parts[c->part].Options) {
      st.choice.reset();
    } else {
      std::vector<Rect>& prs = partScratch();
      partRectsInto(prs, th, m, rects[c->row - first], *row);
      const Rect pr = prs[c->part];
      c->popup.X = pr.X;
      c->popup.Y = pr.Y + pr.H + 1;
      auto [picked, closed] =
          Popup(f, c->popup, "", optionRows(row->Parts[c->part]), ListOpts{.NoDigits = true});
      if (picked >= 0) {
        st.choice.reset();
        int next = c->keys ? nextChooser(*row, c->part + 1) : -1;
        opts.Choose(c->row, c->part, picked);
        if (next >= 0) openChoice(st, rows, c->row, next, true);
      } else if (closed) {
        st.choice.reset();
      } else {
        return;
      }
    }
  }
  if (st.choice || !in.Clicked || in.ClickUsed()) return;
  for (int i = 0; i < shown; i++) {
    const int at = first + i;
    if (at >= static_cast<int>(rows.size())) break;
    const Row& row = rows[at];
    if (row.Parts.empty()) continue;
    std::vector<Rect>& prs = partScratch();
    partRectsInto(prs, th, m, rects[i], row);
    for (size_t j = 0; j < prs.size(); j++) {
      if (!prs[j].Contains(in.MouseX, in.MouseY)) continue;
      const RowPart& part = row.Parts[j];
      const int pj = static_cast<int>(j);
      if (part.Toggle) {
        in.TakeClick();
        st.Selected = at;
        if (!part.Disabled) opts.Choose(at, pj, part.On ? 0 : 1);
      } else if (part.Options) {
        in.TakeClick();
        st.Selected = at;
        openChoice(st, rows, at, pj, false);
      }
      return;  // the first part under the pointer decides, plain parts included
    }
  }
}

std::pair<Rect, Rect> stepperRects(const Theme& th, std::string_view value, Rect r) {
  const double pad = th.Spacing.RowPad, s = r.H - 2;
  Rect inc{r.X + r.W - pad - 1 - s, r.Y + 1, s, s};
  Rect dec{inc.X - 2 - stepperValueWidth(th, value) - 2 - s, r.Y + 1, s, s};
  return {inc, dec};
}

void drawDropArrow(gfx::Image& dst, const Theme& th, double x, double y) {
  const double fx = std::floor(x), fy = std::floor(y);
  for (int i = 0; i < 3; i++) {
    gfx::FillRect(dst, fx + i, fy + i, 5 - 2 * i, 1, th.Color(Tone::Dim), false);
  }
}

}  // namespace kestrel::ui
