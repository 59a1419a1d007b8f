#include "client/ui/widgets/toolbar.hpp"

#include <algorithm>
#include <cctype>

#include "client/ui/core/focus.hpp"
#include "client/ui/core/keep.hpp"
#include "client/ui/theme/iconborder.hpp"
#include "client/ui/theme/text.hpp"
#include "client/ui/theme/unicode.hpp"

namespace kestrel::ui {

std::string PendingPick;

std::string foldCase(std::string_view s) {
  return unicode::FoldText(s);
}

std::string_view trimSpace(std::string_view s) {
  auto sp = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!s.empty() && sp(s.front())) s.remove_prefix(1);
  while (!s.empty() && sp(s.back())) s.remove_suffix(1);
  return s;
}

namespace {

// A toolbar button as recorded: comparable with the same button of an earlier frame.
struct ButtonStep {
  const Theme* th;
  Rect r;
  std::string_view label;  // kept by the frame
  bool active;
  Tone tone;
  double p, rp;
  void operator()(gfx::Image& dst) const {
    drawSlice(dst, *th, active ? "button_active" : "button", r);
    DrawText(dst, *th, label, tone, r.X + p, r.Y + rp + 1);
  }
  bool operator==(const ButtonStep&) const = default;
};

std::string utf8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) unicode::AppendUTF8(out, c);
  return out;
}

// A closed dropdown: its box with the chosen entry.
struct DropdownStep {
  const Theme* th;
  Rect box;
  std::string_view icon, label;  // kept by the frame
  double p, rp, iw, h, is;
  void operator()(gfx::Image& dst) const {
    drawSlice(dst, *th, "button", box);
    if (!icon.empty()) DrawIcon(dst, *th, icon, box.X + p - 2, box.Y + (h - is) * 0.5);
    DrawText(dst, *th, label, Tone::Text, box.X + p + iw, box.Y + rp + 1);
    DrawText(dst, *th, "v", Tone::Dim, box.X + box.W - p - th->TextWidth("v"), box.Y + rp + 1);
  }
  bool operator==(const DropdownStep&) const = default;
};

// One entry of an open dropdown list.
struct DropdownEntry {
  std::string_view label, icon;  // kept by the frame
  bool operator==(const DropdownEntry&) const = default;
};

// An open dropdown's list, drawn above every window.
struct DropdownListStep {
  const Theme* th;
  Rect list, box;
  Items<DropdownEntry> entries;
  int hover;
  double h, p, rh, width, rp, iw, is, lh;
  void operator()(gfx::Image& dst) const {
    drawSlice(dst, *th, "panel", list);
    for (size_t i = 0; i < entries.size; i++) {
      Rect e{box.X + p, box.Y + h + p + static_cast<double>(i) * rh, width - 2 * p, rh};
      bool lit = static_cast<int>(i) == hover;
      if (lit) {
        drawSlice(dst, *th, "row_highlight", e);
      }
      if (!entries[i].icon.empty()) {
        DrawIcon(dst, *th, entries[i].icon, e.X + rp, e.Y + (rh - is) * 0.5);
      }
      DrawText(dst, *th, entries[i].label, lit ? Tone::Highlight : Tone::Text, e.X + rp + iw,
               e.Y + (rh - lh) * 0.5);
    }
  }
  bool operator==(const DropdownListStep&) const = default;
};

// A search box and what it shows.
struct SearchStep {
  const Theme* th;
  Rect box;
  std::string_view text;  // kept by the frame
  Tone tone;
  double rp;
  void operator()(gfx::Image& dst) const {
    drawSlice(dst, *th, "input", box);
    DrawText(dst, *th, text, tone, box.X + rp + 2, box.Y + rp + 1);
  }
  bool operator==(const SearchStep&) const = default;
};

// Printable for text boxes: letters, marks, numbers, punctuation and symbols by the Unicode
// table, and the plain space. Other spaces, controls, format characters, surrogates, private
// use and unassigned code points are refused.
bool printable(char32_t c) {
  return c == ' ' || unicode::IsGraphic(c);
}

}  // namespace

bool printableChar(char32_t c) {
  return printable(c);
}
std::string utf8Text(const std::u32string& s) {
  return utf8(s);
}

namespace {

// The short name of a key, a view of static text: key buttons build their captions from it
// every tick without a copy.
std::string_view keyCaption(Key k) {
  if (k == Key::Delete) return "Del";
  if (k == Key::Escape) return "Esc";
  std::string_view name = app::KeyName(k);
  if (name.starts_with("Digit")) name.remove_prefix(5);
  return name;
}

}  // namespace

std::string KeyLabel(Key k) {
  return std::string(keyCaption(k));
}

bool takePickButton(std::string_view label) {
  if (PendingPick.empty()) return false;
  std::string l = foldCase(trimSpace(label)), pick = foldCase(PendingPick);
  if (l.starts_with(pick)) {
    PendingPick.clear();
    return true;
  }
  return false;
}

Toolbar::Toolbar(Window& win)
    : w(&win), x(win.ContentX()), h(2 * win.theme().Spacing.RowPad + win.lineH() + 2) {}

Rect Toolbar::next(double width) {
  Rect r{x, w->ContentY(), width, h};
  last = r;
  x += width + w->theme().Spacing.Gap;
  return r;
}

double Toolbar::Room() const {
  return w->ContentX() + (w->InnerWidth()) - x;
}

bool Toolbar::button(std::string_view label, bool active, bool disabled, bool forced) {
  const Theme* th = &w->theme();
  const double p = w->pad(), rp = th->Spacing.RowPad;
  Rect r = next(th->TextWidth(label) + 2 * p);
  Input* in = w->Frame().In();
  bool pressed = forced;
  if (!pressed && !disabled && in->Clicked && r.Contains(in->MouseX, in->MouseY) &&
      in->TakeClick()) {
    pressed = true;
  }
  Tone tone = disabled ? Tone::Disabled : active ? Tone::Highlight : Tone::Text;
  w->draw(ButtonStep{th, r, w->Frame().Keep(label), active, tone, p, rp});
  return pressed;
}

bool Toolbar::Button(std::string_view label, ButtonOpts opts) {
  bool forced = !opts.Disabled && takePickButton(label);
  return button(label, opts.Active, opts.Disabled, forced);
}

bool Toolbar::KeyButton(std::string_view label, Key key, ButtonOpts opts) {
  const bool active = opts.Active, disabled = opts.Disabled;
  bool forced = false;
  if (!disabled) {
    Input* in = w->Frame().In();
    forced = takePickButton(label) || (!in->Typing && !in->WasTyping && in->TakeKey(key));
  }
  // Built in storage reused from call to call: button keeps its own copy for the step.
  thread_local std::string shown;
  shown.assign(label);
  shown += " (";
  shown += keyCaption(key);
  shown += ')';
  return button(shown, active, disabled, forced);
}

bool Toolbar::Dropdown(DropdownState& st, int& sel, const std::vector<std::string>& labels) {
  return IconDropdown(st, sel, labels, {});
}

bool Toolbar::IconDropdown(DropdownState& st, int& sel, const std::vector<std::string>& labels,
                           const std::vector<std::string>& iconNames) {
  const Theme* th = &w->theme();
  const double p = w->pad(), rp = th->Spacing.RowPad, lh = w->lineH(), is = th->iconSize;
  const int n = static_cast<int>(labels.size());
  const int start = sel;
  auto iconOf = [&](int i) -> std::string_view {
    if (i < 0 || i >= static_cast<int>(iconNames.size())) return {};
    return th->HasIcon(iconNames[i]) ? std::string_view(iconNames[i]) : std::string_view();
  };
  bool anyIcon = false;
  double widest = 0;
  for (int i = 0; i < n; i++) {
    anyIcon = anyIcon || !iconOf(i).empty();
    widest = std::max(widest, th->TextWidth(labels[i]));
  }
  double iw = anyIcon ? th->Spacing.Gap + is : 0;
  double width = widest + iw + th->TextWidth(" v") + 2 * p;
  Rect box = next(width);
  double rh = 2 * rp + lh;
  if (iw > 0) rh = std::max(rh, is + 2);
  // Entries sit inside the panel by the padding, as a window's content does, so their text and
  // highlight clear the panel's border.
  Rect list{box.X, box.Y + h, width, 2 * p + n * rh};
  auto entry = [box, h = h, p, rh, width](int i) {
    return Rect{box.X + p, box.Y + h + p + i * rh, width - 2 * p, rh};
  };

  Input* in = w->Frame().In();
  if (st.Open) {
    auto restore = detail::uncover(w->Frame());
    const ModalTurn modal(*in);  // the open list sits above every field
    // In wide arithmetic, so that whatever the caller's state holds cannot overflow.
    auto moveHover = [&](long long by) {
      st.Hover = static_cast<int>(std::clamp(st.Hover + by, 0LL, std::max(0LL, n - 1LL)));
    };
    // The pointer lights the entry it moves onto; while it rests, the arrow keys move the light.
    if (in->MouseMoved) {
      for (int i = 0; i < n; i++) {
        if (entry(i).Contains(in->MouseX, in->MouseY)) st.Hover = i;
      }
    }
    if (in->TakeKey(Key::ArrowUp)) {
      moveHover(-1);
    } else if (in->TakeKey(Key::ArrowDown)) {
      moveHover(1);
    } else if (in->TakeKey(Key::Enter) || in->TakeKey(Key::NumpadEnter)) {
      sel = st.Hover;
      st.Open = false;
    } else if (in->TakeKey(Key::Escape)) {
      st.Open = false;
    }
    // A click while the list was open is taken and closes it, even after a key closed it.
    if (in->Clicked) {
      in->TakeClick();
      for (int i = 0; i < n; i++) {
        if (entry(i).Contains(in->MouseX, in->MouseY)) sel = i;
      }
      st.Open = false;
    }
    restore();
  } else if (in->Clicked && box.Contains(in->MouseX, in->MouseY) && in->TakeClick()) {
    st.Open = true;
    st.Hover = sel;
  }

  Frame& f = w->Frame();
  std::string_view selLabel = sel >= 0 && sel < n ? std::string_view(labels[sel]) : "";
  w->draw(DropdownStep{th, box, f.Keep(iconOf(sel)), f.Keep(selLabel), p, rp, iw, h, is});
  if (st.Open) {
    int i = 0;
    const Items<DropdownEntry> entries =
        f.Store().Each<DropdownEntry>(labels, [&](const std::string& label) {
          return DropdownEntry{f.Keep(label), f.Keep(iconOf(i++))};
        });
    w->overlay(DropdownListStep{th, list, box, entries, st.Hover, h, p, rh, width, rp, iw, is, lh});
  }
  return sel != start;
}

bool Toolbar::Search(PromptState& st, std::string_view placeholder, double width) {
  const Theme* th = &w->theme();
  const double rp = th->Spacing.RowPad;
  if (width <= 0) width = Room();
  Rect box = next(width);
  thread_local std::u32string before;  // reused: copying the text takes no block once grown
  before.assign(st.Text);
  Input* in = w->Frame().In();
  // Ctrl+F focuses the box (unless a field owns the keyboard, which holds F back).
  if (!st.Focused && (in->Held(Key::ControlLeft) || in->Held(Key::ControlRight)) &&
      in->TakeKey(Key::F)) {
    st.Focused = true;
    in->TakeChars();
  }
  FieldTurn turn(w->Frame(), &st, st.Focused, st.Mark, box, FieldRole::Field);
  if (turn.Focused()) {
    in->Typing = true;
    for (char32_t c : typeable(in->TakeChars())) {
      if (printable(c) && st.Text.size() < 32) st.Text.push_back(c);
    }
    if (in->TakeKey(Key::Backspace) && !st.Text.empty()) st.Text.pop_back();
    if (in->TakeKey(Key::Enter) || in->TakeKey(Key::NumpadEnter)) turn.Release();
  }
  thread_local std::string shown;
  shown.clear();
  Tone tone;
  if (st.Focused) {
    for (char32_t c : st.Text) unicode::AppendUTF8(shown, c);
    shown += '_';
    tone = Tone::Highlight;
  } else if (!st.Text.empty()) {
    for (char32_t c : st.Text) unicode::AppendUTF8(shown, c);
    tone = Tone::Text;
  } else {
    shown.assign(placeholder);
    tone = Tone::Disabled;
  }
  w->draw(SearchStep{th, box, keepFit(w->Frame(), shown, width - 8), tone, rp});
  return st.Text != before;
}

void Toolbar::End() {
  w->Advance(h + w->theme().Spacing.Gap);
}

}  // namespace kestrel::ui
