// Column headers above a list: titles, the sort arrow, the rule under the header, and clicks
// (or a pending pick text) that report a column the caller may sort by.
#include <cmath>
#include <new>

#include "client/ui/core/keep.hpp"
#include "client/ui/theme/text.hpp"
#include "client/ui/widgets/itemresult.hpp"
#include "client/ui/widgets/list.hpp"
#include "client/ui/widgets/toolbar.hpp"

namespace kestrel::ui {

namespace {

// Column i's hit area: from the list's left edge for column 0, else from the column's start,
// to pad past the column's end.
Rect cellOf(const listMetrics& m, const std::vector<Column>& cols, int i, Rect r, double pad) {
  double x0 = i == 0 ? r.X : m.columnX(cols, i, r, pad);
  return Rect{x0, r.Y, m.columnEnd(cols, i, r, pad) + pad - x0, r.H};
}

struct columnTitle {
  std::string_view text;  // fitted, kept by the frame
  double x;
  Tone tone;
  int sorted;
  bool operator==(const columnTitle&) const = default;
};

// The titles, their sort arrows and the rule under the header.
struct HeaderStep {
  const Theme* th;
  Rect rect;
  Items<columnTitle> titles;
  void operator()(gfx::Image& dst) const {
    const double ty = rect.Y + (rect.H - th->lineH) / 2;
    for (const columnTitle& t : titles) {
      DrawText(dst, *th, t.text, t.tone, t.x, ty);
      if (t.sorted != 0) {
        drawSortArrow(dst, *th, t.sorted > 0, th->Color(Tone::Highlight),
                      t.x + th->TextWidth(t.text) + 3, rect.Y + rect.H / 2);
      }
    }
    // Through the middle of the header's last pixel row.
    double ly = rect.Y + rect.H - 1 + 0.5;
    gfx::StrokeLine(dst, rect.X, ly, rect.X + rect.W, ly, 1, th->Color(Tone::Disabled), false);
  }
  bool operator==(const HeaderStep&) const = default;
};

}  // namespace

double columnHeaders(Frame& f, const AddStep& add, Rect rect, const listMetrics& m,
                     const ListOpts& opts, ItemResult& res) {
  const Theme* th = f.Theme();
  const double pad = th->Spacing.RowPad;
  const std::vector<Column>& cols = opts.Columns;
  Input& in = *f.In();
  if (opts.Sortable) {
    for (int i = 0; i < static_cast<int>(cols.size()); i++) {
      if (takePickButton(cols[i].Title)) {
        res.SortClicked = i;
        break;
      }
      if (in.Clicked && !in.ClickUsed() &&
          cellOf(m, cols, i, rect, pad).Contains(in.MouseX, in.MouseY)) {
        in.TakeClick();
        res.SortClicked = i;
        break;
      }
    }
  }

  const size_t n = cols.size();
  columnTitle* titles = f.Store().Uninitialized<columnTitle>(n);
  for (size_t i = 0; i < n; i++) {
    const int c = static_cast<int>(i);
    double x = m.columnX(cols, c, rect, pad);
    std::string_view text = keepFit(f, cols[i].Title, m.columnEnd(cols, c, rect, pad) - x - 8);
    bool hot = opts.Sortable && cellOf(m, cols, c, rect, pad).Contains(in.MouseX, in.MouseY);
    Tone tone = cols[i].Sorted != 0 || hot ? Tone::Highlight : Tone::Dim;
    ::new (static_cast<void*>(titles + i)) columnTitle{text, x, tone, cols[i].Sorted};
  }
  add(HeaderStep{th, rect, {titles, n}});
  return rect.H;
}

void drawSortArrow(gfx::Image& dst, const Theme&, bool up, gfx::Color c, double x, double y) {
  const double fx = std::floor(x), fy = std::floor(y);
  for (int i = 0; i < 3; i++) {
    double ry = up ? fy - i : fy - 2 + i;
    gfx::FillRect(dst, fx + i, ry, 5 - 2 * i, 1, c, false);
  }
}

}  // namespace kestrel::ui
