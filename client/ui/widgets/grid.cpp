// Grids: geometry from the slot size and the window's room, navigation in both directions,
// scrolling by whole rows, drag sources and drop targets on the visible cells, and drawing.
#include "client/ui/widgets/grid.hpp"

#include <algorithm>
#include <cmath>
#include <new>

#include "client/ui/theme/text.hpp"
#include "client/ui/widgets/slots.hpp"

namespace kestrel::ui {

namespace {

// A count of whole cells or rows from a quotient of lengths: its whole part, at least 1, and
// small enough for int arithmetic however wide a pane is (NaN counts as 1).
int wholeCount(double v) {
  return v >= 2 ? static_cast<int>(std::min(v, double{1 << 20})) : 1;
}

// The visible cells' rectangles into rects: up to rows full rows shown from row scroll, as long
// as the cells exist.
void cellRects(std::vector<Rect>& rects, int n, int columns, int rows, int scroll, double x0,
               double y0, double g, double pitch) {
  rects.clear();
  const long long first = static_cast<long long>(columns) * scroll;
  const long long end = std::min<long long>(n, first + static_cast<long long>(rows) * columns);
  for (long long cell = std::max(0LL, first); cell < end; cell++) {
    const long long i = cell - first;
    rects.push_back(Rect{x0 + static_cast<double>(i % columns) * pitch,
                         y0 + static_cast<double>(i / columns) * pitch, g, g});
  }
}

// The visible cells as recorded, with the selection and the scroll bar: comparable, so that a
// grid that did not change lets an idle window rest.
struct GridStep {
  const Theme* th;
  Items<SlotView> shown;  // kept by the frame
  Items<Rect> rects;
  int sel;
  double g, x0, iw, top, pitch;
  int vis, totalRows, scroll;
  void operator()(gfx::Image& dst) const {
    for (size_t i = 0; i < shown.size; i++) {
      const Rect r = rects[i];
      drawSlot(dst, *th, shown[i], r.X, r.Y);
      if (static_cast<int>(i) == sel)
        drawSlice(dst, *th, "row_highlight", Rect{r.X - 1, r.Y - 1, g + 2, g + 2});
    }
    if (vis >= totalRows) return;
    const double bar = vis * pitch - 2;
    drawSlice(dst, *th, "scrollbar", Rect{x0 + iw - 6, top, 6, bar});
    const double t = std::max(8.0, vis * bar / totalRows);
    drawSlice(dst, *th, "scroll_thumb",
              Rect{x0 + iw - 6, top + scroll * (bar - t) / (totalRows - vis), 6, t});
  }
  bool operator==(const GridStep&) const = default;
};

}  // namespace

int gridNavigate(ListState& st, int cellCount, int columns, int visibleRows, Input& in,
                 const std::vector<Rect>& rects, const GridOpts& opts) {
  if (cellCount <= 0) return -1;
  columns = std::max(1, columns);
  visibleRows = std::max(1, visibleRows);
  st.Selected = std::clamp(st.Selected, 0, cellCount - 1);
  int result = -1;
  const long long first = static_cast<long long>(columns) * st.Scroll;

  if (in.Clicked) {
    for (size_t i = 0; i < rects.size(); i++) {
      if (!rects[i].Contains(in.MouseX, in.MouseY)) continue;
      if (in.TakeClick()) {
        const long long cell = std::max(0LL, first) + static_cast<long long>(i);
        st.Selected = static_cast<int>(std::min<long long>(cell, cellCount - 1));
        if (!opts.ClickSelects) result = st.Selected;
      }
      break;
    }
  }

  // Wide, so that no stored value can overflow with a step.
  long long scroll = st.Scroll;
  // The wheel scrolls wherever the pointer is and stays available to other widgets.
  if (in.Wheel != 0) scroll += in.Wheel > 0 ? -1 : 1;

  if (!opts.NoKeys) {
    bool moved = true;
    const int last = cellCount - 1;
    if (in.TakeKey(Key::ArrowLeft)) {
      st.Selected = std::max(0, st.Selected - 1);
    } else if (in.TakeKey(Key::ArrowRight)) {
      st.Selected = std::min(last, st.Selected + 1);
    } else if (in.TakeKey(Key::ArrowUp)) {
      if (st.Selected - columns >= 0) st.Selected -= columns;
    } else if (in.TakeKey(Key::ArrowDown)) {
      if (0LL + st.Selected + columns < cellCount) st.Selected += columns;
    } else {
      moved = false;
    }
    if (in.TakeKey(Key::Enter) || in.TakeKey(Key::NumpadEnter)) result = st.Selected;
    if (moved) {
      const int r = st.Selected / columns;
      if (r < scroll) {
        scroll = r;
      } else if (r >= scroll + visibleRows) {
        scroll = r - visibleRows + 1;
      }
    }
  }

  const long long totalRows = (0LL + cellCount + columns - 1) / columns;
  st.Scroll = static_cast<int>(std::clamp(scroll, 0LL, std::max(0LL, totalRows - visibleRows)));
  return result;
}

int Grid(Window& w, ListState& st, const std::vector<Cell>& cells, const GridOpts& opts) {
  ItemResult unread;
  return Grid(w, st, cells, opts, unread);
}

int Grid(Window& w, ListState& st, const std::vector<Cell>& cells, const GridOpts& opts,
         ItemResult& res) {
  res = ItemResult{};
  const Theme* th = &w.theme();
  const double x0 = w.ContentX(), iw = w.InnerWidth(), gap = th->Spacing.Gap;
  if (cells.empty()) {
    const double tx = x0 + th->Spacing.RowPad, ty = w.ContentY();
    w.draw(TextStep{th, w.Frame().Keep(emptyText(opts.Empty)), Tone::Disabled, tx, ty});
    w.Advance(th->lineH + gap);
    // No cell is laid out, so none may be reported by RowRect from an earlier build.
    st.rowRects.clear();
    st.rowsFrom = 0;
    return -1;
  }

  const int n = static_cast<int>(cells.size());
  const double g = SlotSize(*th), pitch = g + 2;
  const int columns = wholeCount((iw - 8 + 2) / pitch);
  const int totalRows = static_cast<int>((0LL + n + columns - 1) / columns);
  const int fit = wholeCount((w.room() + 2) / pitch);
  int vis = std::min(totalRows, fit);
  if (w.flexible()) vis = w.flexRows(vis, totalRows, pitch);
  vis = std::max(1, vis);
  const double top = w.ContentY();
  st.Scroll = std::max(0, st.Scroll);  // a row above the first has no cells to show

  // Kept as a list keeps its rows, so that RowRect(cell) finds a visible cell after the build.
  std::vector<Rect>& rects = st.rowRects;
  cellRects(rects, n, columns, vis, st.Scroll, x0, top, g, pitch);
  Frame& f = w.Frame();
  const int result = gridNavigate(st, n, columns, vis, *f.In(), rects, opts);
  cellRects(rects, n, columns, vis, st.Scroll, x0, top, g, pitch);
  const int first = columns * st.Scroll;
  st.rowsFrom = first;
  // Kept before Drag is asked: it is to change nothing, but the picture does not rely on it.
  SlotView* shown = f.Store().Uninitialized<SlotView>(rects.size());
  for (size_t i = 0; i < rects.size(); i++) {
    const Cell& c = cells[first + i];
    ::new (shown + i) SlotView{f.Keep(c.Icon), c.Qty, f.Keep(c.Badge), c.Equipped, c.Dim};
  }
  const int sel = st.Selected - first;  // may lie outside the visible cells
  const int scroll = st.Scroll;
  // Only a press on a cell can start a drag, so only that cell's payload is asked for.
  const Input& in = *f.In();
  if (opts.Drag && in.Clicked) {
    for (size_t i = 0; i < rects.size(); i++) {
      if (!rects[i].Contains(in.MouseX, in.MouseY)) continue;
      if (auto payload = opts.Drag(first + static_cast<int>(i))) {
        DragSource(f, rects[i], std::move(*payload));
      }
      break;
    }
  }

  w.draw(GridStep{th,
                  {shown, rects.size()},
                  f.Store().Array<Rect>(rects),
                  sel,
                  g,
                  x0,
                  iw,
                  top,
                  pitch,
                  vis,
                  totalRows,
                  scroll});
  w.Advance(vis * pitch + gap);

  if (opts.Drop)
    dropOnRows(
        f, *opts.Drop, rects, first, [&w](DrawStep s) { w.draw(std::move(s)); }, res);
  res.Activated = result;
  hoverItems(f, res, rects.data(), rects.size(), first);
  return result;
}

}  // namespace kestrel::ui
