#include "client/launcher/buttons.hpp"

#include <algorithm>
#include <cmath>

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
  bool lit, focus;
  gfx::Color ring;
  double tx, ty;          // where the text starts, from the button's corner
  const gfx::Face* face;  // the small face, or null for the theme's
  void operator()(gfx::Image& dst) const {
    if (const ui::NineSlice* n = th->nineSlice(lit ? "button_active" : "button")) {
      n->Draw(dst, r);
    }
    // The focus: a ring just outside the button, in the highlight colour.
    if (focus) gfx::StrokeRect(dst, r.X - 0.5, r.Y - 0.5, r.W + 1, r.H + 1, 1, ring, false);
    if (face) {
      face->DrawAt(dst, s, r.X + tx, r.Y + ty, th->Color(tone));
    } else {
      ui::DrawText(dst, *th, s, tone, r.X + tx, r.Y + ty);
    }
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

// A button's face: the small one for a secondary button when there is one, else the theme's
// (null).
const gfx::Face* faceOf(const ButtonSpec& b, const gfx::Face* small) {
  return b.Primary ? nullptr : small;
}
double lineOf(const ui::Window& win, const gfx::Face* face) {
  return face ? std::ceil(face->Ascent() + face->Descent()) : win.lineH();
}
double textWidth(const ui::Window& win, const gfx::Face* face, std::string_view text) {
  return face ? face->Advance(text) : win.theme().TextWidth(text);
}

constexpr double kPrimaryTaller = 6;  // the primary button is this much taller ...
constexpr double kPrimaryWider = 8;   // ... and this much wider than its text needs

double heightOf(const ui::Window& win, const ButtonSpec& b, const gfx::Face* small) {
  const double h = 2 * win.theme().Spacing.RowPad + lineOf(win, faceOf(b, small)) + 2;
  return b.Primary ? h + kPrimaryTaller : h;
}

double widthOf(const ui::Window& win, const ButtonSpec& b, const gfx::Face* small) {
  const double text = textWidth(win, faceOf(b, small), shownInto(scratchText, b));
  return std::round(text + 2 * win.pad() + (b.Primary ? kPrimaryWider : 0));
}

// place writes each shown button's rectangle into rects: the secondary ones from the left,
// wrapping to a new line when the next would pass the window's inner width, and the primary
// one at the right end of the last line (or of a line of its own when there is no room). The
// row starts at y; a line holding the primary button is as tall as it, the others centred in it.
void place(const ui::Window& win, std::span<const ButtonSpec> buttons, double y,
           std::vector<ui::Rect>& rects, const gfx::Face* small) {
  const ui::Theme& th = win.theme();
  const double gap = th.Spacing.Gap;
  const double left = win.ContentX(), right = left + win.InnerWidth();
  rects.assign(buttons.size(), ui::Rect{});
  int primary = -1;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i].Primary && primary < 0) primary = static_cast<int>(i);
  }
  const double wp = primary >= 0 ? widthOf(win, buttons[primary], small) : 0;
  const double hp = primary >= 0 ? heightOf(win, buttons[primary], small) : 0;
  // Lines of secondary buttons: the index where each begins. Both lists keep their storage from
  // tick to tick.
  thread_local std::vector<std::size_t> starts;
  thread_local std::vector<double> widths;
  starts.clear();
  widths.assign(buttons.size(), 0);
  double x = left, h = 0;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (static_cast<int>(i) == primary) continue;
    widths[i] = widthOf(win, buttons[i], small);
    h = std::max(h, heightOf(win, buttons[i], small));
    if (starts.empty() || (x > left && x + widths[i] > right)) {
      starts.push_back(i);
      x = left;
    }
    rects[i].X = x;
    x += widths[i] + gap;
  }
  const bool ownLine = primary >= 0 && !starts.empty() && x + wp > right + gap;
  const std::size_t lines = starts.size() + (ownLine || starts.empty() ? 1 : 0);
  double top = y;
  for (std::size_t line = 0; line < lines; ++line) {
    const bool last = line + 1 == lines;
    const double lineH = last && primary >= 0 ? std::max(h, hp) : h;
    if (line < starts.size()) {
      const std::size_t end = line + 1 < starts.size() ? starts[line + 1] : buttons.size();
      for (std::size_t i = starts[line]; i < end; ++i) {
        if (static_cast<int>(i) == primary) continue;
        rects[i] = ui::Rect{rects[i].X, top + std::round((lineH - h) / 2), widths[i], h};
      }
    }
    if (last && primary >= 0) rects[primary] = ui::Rect{right - wp, top, wp, hp};
    top += lineH + gap;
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

double ButtonRowHeight(const ui::Window& win, std::span<const ButtonSpec> buttons,
                       const gfx::Face* small) {
  place(win, buttons, 0, scratchRects, small);
  double bottom = 0;
  for (const ui::Rect& r : scratchRects) bottom = std::max(bottom, r.Y + r.H);
  return bottom;
}

int ButtonRow(ui::Window& win, ButtonRowState& st, std::span<const ButtonSpec> buttons,
              int defaultFocus, const gfx::Face* small) {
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

  ui::Input* in = win.Frame().In();
  const bool keys = !win.Frame().KeyboardOwned();  // a focused text field keeps the keys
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
  place(win, buttons, win.ContentY(), rects, small);
  const ui::Theme* th = &win.theme();
  double bottom = win.ContentY();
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
    const gfx::Face* face = faceOf(b, small);
    const std::string& text = shownInto(scratchText, b);
    // The text centred in the button, on whole pixels.
    const double tx = std::round((r.W - textWidth(win, face, text)) / 2);
    const double ty = std::round((r.H - lineOf(win, face)) / 2);
    win.draw(ButtonStep{th, r, win.Frame().Keep(text), tone, hover || b.Primary || b.Lit, focus,
                        ring, tx, ty, face});
  }
  win.Advance(bottom + th->Spacing.Gap - win.ContentY());
  return pressed;
}

}  // namespace kestrel::launcher
