#include "client/launcher/buttons.hpp"

#include "client/ui/core/input.hpp"
#include "client/ui/theme/text.hpp"
#include "client/ui/widgets/toolbar.hpp"

namespace kestrel::launcher {

namespace {

// One button as recorded: comparable, so that an idle window can tell nothing changed.
struct ButtonStep {
  const ui::Theme* th;
  ui::Rect r;
  std::string_view s;  // kept by the frame
  ui::Tone tone;
  bool hover, focus;
  gfx::Color ring;
  double p, rp;
  void operator()(gfx::Image& dst) const {
    if (const ui::NineSlice* n = th->nineSlice(hover ? "button_active" : "button")) {
      n->Draw(dst, r);
    }
    // The focus: a ring just outside the button, in the highlight colour.
    if (focus) gfx::StrokeRect(dst, r.X - 0.5, r.Y - 0.5, r.W + 1, r.H + 1, 1, ring, false);
    ui::drawText(dst, *th, s, tone, r.X + p, r.Y + rp + 1);
  }
  bool operator==(const ButtonStep&) const = default;
};

// shownInto writes the button's text, "Label (K)", over out: a buffer kept from tick to tick
// keeps its storage.
const std::string& shownInto(std::string& out, const ButtonSpec& b) {
  out.assign(b.Label).append(" (").append(ui::KeyLabel(b.Key)).append(")");
  return out;
}

// Scratch storage of the row, reused tick to tick (the window is built on one thread).
thread_local std::string scratchText;
thread_local std::string scratchSet;
thread_local std::vector<ui::Rect> scratchRects;

bool usable(const ButtonSpec& b) {
  return !b.Disabled;
}

// place writes each shown button's rectangle into rects, wrapping to a new line when the next
// one would pass the window's inner width; the row starts at y.
void place(const ui::Window& win, std::span<const ButtonSpec> buttons, double y,
           std::vector<ui::Rect>& rects) {
  const ui::Theme& th = win.theme();
  const double p = win.pad(), gap = th.Spacing.Gap;
  const double h = 2 * th.Spacing.RowPad + win.lineH() + 2;
  const double left = win.x + p, right = win.x + win.w - p;
  rects.resize(buttons.size());
  double x = left;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const double w = th.TextWidth(shownInto(scratchText, buttons[i])) + 2 * p;
    if (x > left && x + w > right) {
      x = left;
      y += h + gap;
    }
    rects[i] = ui::Rect{x, y, w, h};
    x += w + gap;
  }
}

int nextUsable(std::span<const ButtonSpec> buttons, int from, int step) {
  const int n = static_cast<int>(buttons.size());
  for (int k = 1; k <= n; ++k) {
    const int i = ((from + step * k) % n + n) % n;
    if (usable(buttons[i])) return i;
  }
  return -1;
}

}  // namespace

double ButtonRowHeight(const ui::Window& win, std::span<const ButtonSpec> buttons) {
  place(win, buttons, 0, scratchRects);
  double bottom = 0;
  for (const ui::Rect& r : scratchRects) bottom = std::max(bottom, r.Y + r.H);
  return bottom;
}

int ButtonRow(ui::Window& win, ButtonRowState& st, std::span<const ButtonSpec> buttons,
              int defaultFocus) {
  std::string& set = scratchSet;
  set.clear();
  for (const ButtonSpec& b : buttons) {
    set.append(shownInto(scratchText, b)).append(usable(b) ? "+" : "-").append("\n");
  }
  if (set != st.Set) {
    st.Set = set;
    st.Focus = defaultFocus >= 0 && defaultFocus < static_cast<int>(buttons.size()) &&
                       usable(buttons[defaultFocus])
                   ? defaultFocus
                   : nextUsable(buttons, -1, 1);
  }

  ui::Input* in = win.f->In;
  const bool keys = !in->Typing && !in->WasTyping;
  int pressed = -1;
  // Keys first, in the row's order: the first button's key wins a tick with several.
  for (std::size_t i = 0; keys && pressed < 0 && i < buttons.size(); ++i) {
    if (usable(buttons[i]) && in->TakeKey(buttons[i].Key)) pressed = static_cast<int>(i);
  }
  if (keys && st.Focus >= 0 && in->TakeKey(ui::Key::Tab)) {
    st.Focus = nextUsable(buttons, st.Focus, in->Shift ? -1 : 1);
  }
  if (keys && pressed < 0 && st.Focus >= 0 &&
      (in->TakeKey(ui::Key::Enter) || in->TakeKey(ui::Key::NumpadEnter))) {
    pressed = st.Focus;
  }

  std::vector<ui::Rect>& rects = scratchRects;
  place(win, buttons, win.cy, rects);
  const ui::Theme* th = &win.theme();
  const double p = win.pad(), rp = th->Spacing.RowPad;
  double bottom = win.cy;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const ButtonSpec& b = buttons[i];
    const ui::Rect r = rects[i];
    bottom = std::max(bottom, r.Y + r.H);
    const bool over = r.Contains(in->MouseX, in->MouseY);
    if (usable(b) && pressed < 0 && over && in->Clicked && in->TakeClick()) {
      pressed = static_cast<int>(i);
      st.Focus = pressed;
    }
    const bool hover = usable(b) && over;
    const bool focus = static_cast<int>(i) == st.Focus;
    const ui::Tone tone = b.Disabled ? ui::Tone::Disabled
                          : hover    ? ui::Tone::Highlight
                                     : ui::Tone::Text;
    const gfx::Color ring = th->Color(ui::Tone::Highlight);
    win.draw(
        ButtonStep{th, r, win.f->Keep(shownInto(scratchText, b)), tone, hover, focus, ring, p, rp});
  }
  win.cy = bottom + th->Spacing.Gap;
  return pressed;
}

}  // namespace kestrel::launcher
