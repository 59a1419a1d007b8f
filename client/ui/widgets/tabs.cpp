#include "client/ui/widgets/tabs.hpp"

#include <cstdint>

#include "client/ui/theme/text.hpp"

namespace kestrel::ui {

namespace {

// The selection moved by one, wrapped into 0 .. n-1 (n > 0), in wide arithmetic so that any
// value the caller holds lands on a tab.
int wrapStep(int selected, int64_t by, int64_t n) {
  int64_t v = (static_cast<int64_t>(selected) + by) % n;
  return static_cast<int>(v < 0 ? v + n : v);
}

// The row of tabs as recorded: rectangles and names kept by the frame.
struct TabsStep {
  const Theme* th;
  Items<Rect> tabs;
  Items<std::string_view> names;
  int sel;
  double P, R;
  void operator()(gfx::Image& dst) const {
    for (size_t i = 0; i < tabs.size; i++) {
      const bool active = static_cast<int>(i) == sel;
      drawSlice(dst, *th, active ? "tab_active" : "tab", tabs[i]);
      DrawText(dst, *th, names[i], active ? Tone::Highlight : Tone::Dim, tabs[i].X + P,
               tabs[i].Y + R + 1);
    }
  }
  bool operator==(const TabsStep&) const = default;
};

// The tabs' rectangles at the window's content cursor, written over tabs.
void tabRects(std::vector<Rect>& tabs, Window& w, const std::vector<std::string>& names) {
  const Theme* th = &w.theme();
  const double P = w.pad(), R = th->Spacing.RowPad, h = 2 * R + w.lineH() + 2;
  tabs.clear();
  double x = w.ContentX();
  for (const std::string& name : names) {
    tabs.push_back(Rect{x, w.ContentY(), th->TextWidth(name) + 2 * P, h});
    x += tabs.back().W + 2;
  }
}

// The tabs of both forms: answers whether the selection changed, and leaves the rectangles
// built in tabs.
bool tabsInto(std::vector<Rect>& tabs, Window& w, int& selected,
              const std::vector<std::string>& names, TabsOpts opts) {
  const Theme* th = &w.theme();
  const double P = w.pad(), R = th->Spacing.RowPad, h = 2 * R + w.lineH() + 2;
  const int64_t n = static_cast<int64_t>(names.size());
  tabRects(tabs, w, names);
  const int before = selected;
  Input* in = w.Frame().In();
  if (!opts.NoKeys && n > 0) {
    if (in->TakeKey(Key::ArrowLeft)) selected = wrapStep(selected, -1, n);
    if (in->TakeKey(Key::ArrowRight)) selected = wrapStep(selected, 1, n);
  }
  if (in->Clicked) {
    for (size_t i = 0; i < tabs.size(); i++) {
      if (tabs[i].Contains(in->MouseX, in->MouseY) && in->TakeClick()) {
        selected = static_cast<int>(i);
      }
    }
  }
  if (n > 0) {
    Frame& f = w.Frame();
    const Items<std::string_view> kept =
        f.Store().Each<std::string_view>(names, [&f](const std::string& s) { return f.Keep(s); });
    w.draw(TabsStep{th, f.Store().Array<Rect>(tabs), kept, selected, P, R});
  }
  w.Advance(h + th->Spacing.Gap);
  return selected != before;
}

thread_local std::vector<Rect> tabsBuilt;  // storage reused from tick to tick

}  // namespace

bool Tabs(Window& w, int& selected, const std::vector<std::string>& names, TabsOpts opts) {
  return tabsInto(tabsBuilt, w, selected, names, opts);
}

bool Tabs(Window& w, int& selected, const std::vector<std::string>& names, TabsOpts opts,
          ItemResult& res) {
  res = ItemResult{};
  const bool changed = tabsInto(tabsBuilt, w, selected, names, opts);
  if (changed) res.Activated = selected;
  hoverItems(w.Frame(), res, tabsBuilt.data(), tabsBuilt.size(), 0);
  return changed;
}

}  // namespace kestrel::ui
