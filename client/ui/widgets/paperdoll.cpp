// The paperdoll: the figure scaled to whole pixels per cell, slots placed on it, arrow keys
// stepping through the slots with wrapping, clicks, and the drawing step.
#include "client/ui/widgets/paperdoll.hpp"

#include <algorithm>
#include <cmath>
#include <new>

namespace kestrel::ui {

const char* const figure[figureRows] = {
    "......####......", ".....######.....", ".....######.....", ".....######.....",
    "......####......", ".......##.......", "...##########...", "..############..",
    ".##############.", ".##.########.##.", ".##.########.##.", ".##.########.##.",
    ".##.########.##.", ".##..######..##.", ".##..######..##.", ".##..######..##.",
    "###..######..###", "###.########.###", "....########....", "....###..###....",
    "....###..###....", "....###..###....", "....###..###....", "....###..###....",
    "....###..###....", "....###..###....", "....###..###....", "....###..###....",
    "...####..####...", "...####..####...",
};

void drawFigure(gfx::Image& dst, gfx::Color color, double left, double top, double c) {
  for (int r = 0; r < figureRows; r++) {
    const char* row = figure[r];
    for (int j = 0; j < figureCols;) {
      if (row[j] != '#') {
        j++;
        continue;
      }
      int k = j;
      while (k < figureCols && row[k] == '#') k++;
      gfx::FillRect(dst, left + j * c, top + r * c, (k - j) * c, c, color, false);
      j = k;
    }
  }
}

namespace {

// The figure and its slots as recorded: comparable, so that a still paperdoll lets an idle
// window rest.
struct PaperdollStep {
  const Theme* th;
  Items<SlotView> slots;  // kept by the frame
  Items<Rect> rects;
  int sel;
  double s, left, top, c;
  void operator()(gfx::Image& dst) const {
    drawFigure(dst, th->Color(Tone::Disabled), left, top, c);
    for (size_t i = 0; i < slots.size; i++) {
      const Rect r = rects[i];
      if (static_cast<int>(i) == sel) {
        gfx::StrokeRect(dst, r.X - 1.5, r.Y - 1.5, s + 3, s + 3, 1, th->Color(Tone::Highlight),
                        false);
      }
      drawSlot(dst, *th, slots[i], r.X, r.Y);
    }
  }
  bool operator==(const PaperdollStep&) const = default;
};

}  // namespace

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
  const double s = SlotSize(*th);
  const double x0 = w.ContentX(), iw = w.InnerWidth();
  const double height = opts.Height > 0 ? opts.Height : w.room();
  const double c =
      std::max(1.0, std::floor(std::min((height - s) / figureRows, (iw - s) / figureCols)));
  const double left = x0 + std::floor((iw - figureCols * c) / 2);
  const double top = w.ContentY() + std::floor(s / 2);

  res.Clicked = -1;
  res.Slots.clear();
  for (const Socket& k : sockets) {
    res.Slots.push_back(
        Rect{std::round(left + k.X * c - s / 2), std::round(top + k.Y * c - s / 2), s, s});
  }
  w.Advance(s + figureRows * c + th->Spacing.Gap);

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
  w.draw(PaperdollStep{th,
                       {slots, sockets.size()},
                       f.Store().Array<Rect>(res.Slots),
                       n > 0 ? st.Selected : -1,
                       s,
                       left,
                       top,
                       c});
}

}  // namespace kestrel::ui
