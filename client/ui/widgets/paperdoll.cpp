// The paperdoll: the figure scaled to whole pixels per cell, slots placed on it with their
// labels, arrow keys stepping through the slots with wrapping, clicks, and the drawing step.
#include "client/ui/widgets/paperdoll.hpp"

#include <algorithm>
#include <cmath>
#include <new>

#include "client/ui/core/keep.hpp"
#include "client/ui/theme/text.hpp"

namespace kestrel::ui {

namespace {

// One run of filled cells in a figure's row: columns [from, to).
struct FigureRun {
  int row, from, to;
  bool operator==(const FigureRun&) const = default;
};

// Calls fn for every run of '#' cells, row by row from the top, left to right. Rows shorter
// than the figure are empty past their end; longer ones are cut at its width.
template <class Fn>
void eachRun(const FigureView& fig, Fn fn) {
  const size_t cols = static_cast<size_t>(std::max(0, fig.Cols));
  for (size_t r = 0; r < fig.Rows.size(); r++) {
    const std::string_view row = fig.Rows[r].substr(0, cols);
    for (size_t j = 0; j < row.size();) {
      if (row[j] != '#') {
        j++;
        continue;
      }
      size_t k = j;
      while (k < row.size() && row[k] == '#') k++;
      fn(static_cast<int>(r), static_cast<int>(j), static_cast<int>(k));
      j = k;
    }
  }
}

void fillRun(gfx::Image& dst, gfx::Color color, double left, double top, double c, FigureRun run) {
  gfx::FillRect(dst, left + run.from * c, top + run.row * c, (run.to - run.from) * c, c, color,
                false);
}

// A socket's label as recorded: the fitted text, kept by the frame, and where it goes.
struct LabelView {
  std::string_view text;
  Tone tone;
  double x, y;
  bool operator==(const LabelView&) const = default;
};

// The figure and its slots as recorded: comparable, so that a still paperdoll lets an idle
// window rest. Everything it shows is kept by the frame: a caller's figure may be gone before
// the frame is drawn.
struct PaperdollStep {
  const Theme* th;
  Items<FigureRun> runs;
  Items<SlotView> slots;
  Items<Rect> rects;
  Items<LabelView> labels;  // none when no socket has a label
  int sel;
  double s, left, top, c;
  void operator()(gfx::Image& dst) const {
    const gfx::Color fill = th->Color(Tone::Disabled);
    for (const FigureRun& run : runs) fillRun(dst, fill, left, top, c, run);
    for (size_t i = 0; i < slots.size; i++) {
      const Rect r = rects[i];
      if (static_cast<int>(i) == sel) {
        gfx::StrokeRect(dst, r.X - 1.5, r.Y - 1.5, s + 3, s + 3, 1, th->Color(Tone::Highlight),
                        false);
      }
      drawSlot(dst, *th, slots[i], r.X, r.Y);
    }
    // After every slot, so that no neighbouring slot hides a label.
    for (const LabelView& l : labels) DrawText(dst, *th, l.text, l.tone, l.x, l.y);
  }
  bool operator==(const PaperdollStep&) const = default;
};

// Keeps the figure's runs in the frame's store.
Items<FigureRun> keepRuns(Frame& f, const FigureView& fig) {
  size_t n = 0;
  eachRun(fig, [&n](int, int, int) { n++; });
  if (n == 0) return {};
  FigureRun* runs = f.Store().Uninitialized<FigureRun>(n);
  size_t i = 0;
  eachRun(fig, [&](int row, int from, int to) { ::new (runs + i++) FigureRun{row, from, to}; });
  return {runs, n};
}

bool anyLabel(const std::vector<Socket>& sockets) {
  return std::any_of(sockets.begin(), sockets.end(),
                     [](const Socket& k) { return !k.Label.empty(); });
}

}  // namespace

void drawFigure(gfx::Image& dst, const FigureView& fig, gfx::Color color, double left, double top,
                double c) {
  eachRun(fig, [&](int row, int from, int to) {
    fillRun(dst, color, left, top, c, FigureRun{row, from, to});
  });
}

PaperdollResult Paperdoll(Window& w, PaperdollState& st, const std::vector<Socket>& sockets,
                          const PaperdollOpts& opts) {
  PaperdollResult res;
  Paperdoll(w, st, sockets, opts, res);
  return res;
}

void Paperdoll(Window& w, PaperdollState& st, const std::vector<Socket>& sockets,
               const PaperdollOpts& opts, ItemResult& res) {
  thread_local PaperdollResult built;  // its list's storage is reused from tick to tick
  res = ItemResult{};
  Paperdoll(w, st, sockets, opts, built);
  res.Activated = built.Clicked;
  hoverItems(w.Frame(), res, built.Slots.data(), built.Slots.size(), 0);
}

void Paperdoll(Window& w, PaperdollState& st, const std::vector<Socket>& sockets,
               const PaperdollOpts& opts, PaperdollResult& res) {
  const Theme* th = &w.theme();
  const FigureView& fig = opts.Figure;
  const double s = SlotSize(*th);
  const double x0 = w.ContentX(), iw = w.InnerWidth();
  const double height = opts.Height > 0 ? opts.Height : w.room();
  // A figure without cells takes no room, and its cells count one pixel.
  const bool empty = fig.Cols <= 0 || fig.Rows.empty();
  const double cols = empty ? 0 : fig.Cols, rows = empty ? 0 : static_cast<double>(fig.Rows.size());
  // Labels take a line below the lowest slot; without them the widget is as it always was.
  const bool labelled = anyLabel(sockets);
  const double lh = labelled ? th->lineH : 0;
  const double c =
      empty ? 1 : std::max(1.0, std::floor(std::min((height - s - lh) / rows, (iw - s) / cols)));
  const double left = x0 + std::floor((iw - cols * c) / 2);
  const double extent = s + rows * c + lh;  // the widget's height
  const double widgetTop = w.ContentY(), widgetBottom = widgetTop + extent;
  const double top = widgetTop + std::floor(s / 2);

  res.Clicked = -1;
  res.Slots.clear();
  for (const Socket& k : sockets) {
    res.Slots.push_back(
        Rect{std::round(left + k.X * c - s / 2), std::round(top + k.Y * c - s / 2), s, s});
  }
  w.Advance(extent + th->Spacing.Gap);

  const int n = static_cast<int>(sockets.size());
  if (n > 0) {
    if (st.Selected < 0 || st.Selected >= n) st.Selected = 0;
    Input& in = *w.Frame().In();
    if (!opts.NoKeys) {
      if (in.TakeKey(Key::ArrowRight)) st.Selected = (st.Selected + 1) % n;
      if (in.TakeKey(Key::ArrowLeft)) st.Selected = (st.Selected + n - 1) % n;
    }
    if (in.Clicked) {
      for (int i = 0; i < n; i++) {
        if (res.Slots[i].Contains(in.MouseX, in.MouseY) && in.TakeClick()) {
          st.Selected = res.Clicked = i;
          break;
        }
      }
    }
  }

  Frame& f = w.Frame();
  SlotView* slots = f.Store().Uninitialized<SlotView>(sockets.size());
  for (size_t i = 0; i < sockets.size(); i++)
    ::new (slots + i) SlotView(keepSlot(f, sockets[i].Slot));
  Items<LabelView> labels;
  if (labelled) {
    // Each label is shortened to the widget's width and centred under its slot, then moved
    // sideways and up or down as far as it takes to stay inside the widget.
    LabelView* kept = f.Store().Uninitialized<LabelView>(sockets.size());
    for (size_t i = 0; i < sockets.size(); i++) {
      const Socket& k = sockets[i];
      const Rect r = res.Slots[i];
      // A slot at no usable place has no label: moved inside, it would show up after all.
      const bool shown = !k.Label.empty() && Usable(r);
      std::string_view text = shown ? keepFit(f, k.Label, iw) : std::string_view{};
      double tw = th->TextWidth(text);
      if (!(tw <= iw)) text = {}, tw = 0;  // not even "." fits
      const double x = std::clamp(std::floor(r.X + (s - tw) / 2), x0, std::max(x0, x0 + iw - tw));
      const double y = std::clamp(r.Y + s, widgetTop, widgetBottom - lh);
      ::new (kept + i) LabelView{text, k.LabelTone, x, y};
    }
    labels = {kept, sockets.size()};
  }
  w.draw(PaperdollStep{th,
                       keepRuns(f, fig),
                       {slots, sockets.size()},
                       f.Store().Array<Rect>(res.Slots),
                       labels,
                       n > 0 ? st.Selected : -1,
                       s,
                       left,
                       top,
                       c});
}

}  // namespace kestrel::ui
