// Column headers above a list: titles, the sort arrow, the rule under the header, and clicks
// (or a pending pick text) that ask the caller to sort by a column.
#include <cmath>

#include "client/ui/draw.hpp"
#include "client/ui/list.hpp"
#include "client/ui/toolbar.hpp"

namespace kestrel::ui {

namespace {

// Column i's hit area: from the list's left edge for column 0, else from the column's start,
// to pad past the column's end.
Rect cellOf(const listMetrics& m, const std::vector<Column>& cols, int i, Rect r, double pad) {
  double x0 = i == 0 ? r.X : m.columnX(cols, i, r, pad);
  return Rect{x0, r.Y, m.columnEnd(cols, i, r, pad) + pad - x0, r.H};
}

}  // namespace

double columnHeaders(Frame& f, const AddStep& add, Rect rect, const listMetrics& m,
                     const ListOpts& opts) {
  const Theme* th = f.Theme;
  const double pad = th->Spacing.RowPad;
  const std::vector<Column>& cols = opts.Columns;
  Input& in = *f.In;
  if (opts.SortBy) {
    for (int i = 0; i < static_cast<int>(cols.size()); i++) {
      if (takePickButton(cols[i].Title)) {
        opts.SortBy(i);
        break;
      }
      if (in.Clicked && !in.ClickUsed() &&
          cellOf(m, cols, i, rect, pad).Contains(in.MouseX, in.MouseY)) {
        in.TakeClick();
        opts.SortBy(i);
        break;
      }
    }
  }

  struct title {
    std::string text;
    double x;
    Tone tone;
    int sorted;
  };
  std::vector<title> titles;
  // Counted after SortBy, which may change the caller's columns.
  for (int i = 0; i < static_cast<int>(cols.size()); i++) {
    double x = m.columnX(cols, i, rect, pad);
    std::string text = fit(*th, cols[i].Title, m.columnEnd(cols, i, rect, pad) - x - 8);
    bool hot = opts.SortBy && cellOf(m, cols, i, rect, pad).Contains(in.MouseX, in.MouseY);
    Tone tone = cols[i].Sorted != 0 || hot ? Tone::Highlight : Tone::Dim;
    titles.push_back({std::move(text), x, tone, cols[i].Sorted});
  }
  add([th, rect, titles = std::move(titles)](gfx::Image& dst) {
    const double ty = rect.Y + (rect.H - th->lineH) / 2;
    for (const title& t : titles) {
      drawText(dst, *th, t.text, t.tone, t.x, ty);
      if (t.sorted != 0) {
        drawSortArrow(dst, *th, t.sorted > 0, th->Color(Tone::Highlight),
                      t.x + th->TextWidth(t.text) + 3, rect.Y + rect.H / 2);
      }
    }
    // Through the middle of the header's last pixel row.
    double ly = rect.Y + rect.H - 1 + 0.5;
    gfx::StrokeLine(dst, rect.X, ly, rect.X + rect.W, ly, 1, th->Color(Tone::Disabled), false);
  });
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
