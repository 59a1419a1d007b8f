/*
 * Text entry fields. input takes typed characters, Backspace, Enter and any queued whole entry
 * from the frame's input, and only while the field is focused. It passes them through fieldRules
 * and queues the drawing of the field and an optional OK button. PendingEntry is one process-wide
 * slot that takeEntry empties on read, so a queued entry goes to the first focused field that
 * calls input. Prompt always treats its field as focused and supplies a default OK label, while
 * Field follows st.Focused. fieldText picks the tail of the text that fits the field's width.
 */
#include "client/ui/prompt.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "client/ui/draw.hpp"
#include "client/ui/unicode.hpp"

namespace kestrel::ui {

// Holds at most one whole entry; a focused field that finds it replaces its own text with it and
// reports a submit.
std::optional<std::string> PendingEntry;

// The explicit reset is needed because a moved-from optional still holds a (moved-from) value,
// which would otherwise be handed out again.
std::optional<std::string> takeEntry() {
  std::optional<std::string> e = std::move(PendingEntry);
  PendingEntry.reset();
  return e;
}

namespace {

// Used whenever opts.MaxLen is 0 or negative.
constexpr int defaultMaxLen = 32;

struct fieldRules {
  bool numeric;
  int max;
  size_t maxLen;

  bool acceptable(char32_t c) const {
    return printableChar(c) && (!numeric || decimalDigit(c) >= 0);
  }
  void append(std::u32string& text, char32_t c) const {
    // A character past maxLen is dropped; the text already entered is never cut.
    if (acceptable(c) && text.size() < maxLen) text.push_back(c);
  }
  // In numeric mode with a cap, a text that reads as a number above it becomes the cap.
  void cap(std::u32string& text) const {
    // With no numeric mode or max <= 0 the text is left alone; otherwise with max 250, "300"
    // becomes "250".
    if (!numeric || max <= 0 || !above(text)) return;
    std::string digits = std::to_string(max);
    text.assign(digits.begin(), digits.end());
  }
  // Whether text is all decimal digits and their value exceeds max; any length, no overflow.
  bool above(const std::u32string& text) const {
    if (text.empty()) return false;
    uint64_t value = 0;
    int significant = 0;
    for (char32_t c : text) {
      int d = decimalDigit(c);
      if (d < 0) return false;
      // Leading zeros are skipped, so "0007" has one significant digit. Nineteen digits always fit
      // in uint64_t, and a twentieth is only counted, which is enough because such a number
      // exceeds any int.
      if (significant == 0 && d == 0) continue;
      if (++significant <= 19) value = value * 10 + d;
    }
    return significant > 19 || value > static_cast<uint64_t>(max);
  }
};

}  // namespace

int decimalDigit(char32_t c) {
  return unicode::DecimalDigit(c);
}

std::string fieldText(const Theme& th, const std::u32string& text, bool focused, double room) {
  std::u32string shown = text;
  if (focused) shown.push_back(U'_');
  // The fewest first characters to drop, keeping one at least. An end grows no narrower as it
  // grows longer, so halving finds it without measuring every end of a long text.
  size_t from = 0, most = shown.empty() ? 0 : shown.size() - 1;
  // Invariant: the answer lies in [from, most]. For "abcd_" with room for three characters: mid 2
  // gives "cd_", which fits, so most = 2; mid 1 gives "bcd_", too wide, so from = 2 and "cd_" is
  // shown. If even one character is too wide, the last one is still returned.
  while (from < most) {
    const size_t mid = from + (most - from) / 2;
    if (th.TextWidth(utf8Text(shown.substr(mid))) > room) {
      from = mid + 1;
    } else {
      most = mid;
    }
  }
  return utf8Text(shown.substr(from));
}

FieldResult input(Window& w, PromptState& st, bool focused, const PromptOpts& opts) {
  const Theme* th = &w.theme();
  Input* in = w.f->In;
  const fieldRules rules{opts.Numeric, opts.Max,
                         static_cast<size_t>(opts.MaxLen > 0 ? opts.MaxLen : defaultMaxLen)};
  FieldResult res;
  if (focused) {
    in->Typing = true;
    // Capping after each character keeps the text at or below max as it grows: with max 250,
    // typing 9 after "25" yields "250".
    for (char32_t c : typeable(in->TakeChars())) {
      rules.append(st.Text, c);
      rules.cap(st.Text);
    }
    // One character is removed per call in which Backspace is taken.
    if (in->TakeKey(Key::Backspace) && !st.Text.empty()) st.Text.pop_back();
    res.Submitted = in->TakeKey(Key::Enter) || in->TakeKey(Key::NumpadEnter);
    // A pending entry replaces the whole text under the same rules and submits without Enter.
    if (std::optional<std::string> entry = takeEntry()) {
      st.Text.clear();
      for (char32_t c : typeable(app::DecodeUTF8(*entry))) rules.append(st.Text, c);
      rules.cap(st.Text);
      res.Submitted = true;
    }
  }
  if (!opts.Label.empty()) w.Text(opts.Label, Tone::Text);

  const double P = w.pad(), R = th->Spacing.RowPad, L = w.lineH(), G = th->Spacing.Gap;
  const double x = w.x + P, y = w.cy, h = 2 * R + L + 2;
  double d = w.w - 2 * P;
  Rect button;
  // The button takes the right end of the row, and the field's width d shrinks by the button and a
  // gap, so the two click areas never overlap.
  if (!opts.OK.empty()) {
    const double b = 2 * P + th->TextWidth(opts.OK);
    button = Rect{x + d - b, y, b, h};
    if (in->Clicked && button.Contains(in->MouseX, in->MouseY) && in->TakeClick()) {
      res.Submitted = true;
    }
    d -= G + b;
  }
  // Only reports the click; changing st.Focused is left to the caller.
  if (in->Clicked && Rect{x, y, d, h}.Contains(in->MouseX, in->MouseY) && in->TakeClick()) {
    res.Clicked = true;
  }

  // The text gets the field width minus R + 2 of inner margin on each side, matching the draw
  // offset below.
  std::string text = fieldText(*th, st.Text, focused, d - 2 * (R + 2));
  const Tone tone = focused ? Tone::Highlight : Tone::Text;
  // Everything the lambda needs is captured by value, so it keeps no reference to this call's
  // locals or to opts.
  w.draw([th, field = Rect{x, y, d, h}, button, text = std::move(text), tone, ok = opts.OK, P,
          R](gfx::Image& dst) {
    if (const NineSlice* s = th->nineSlice("input")) s->Draw(dst, field);
    drawText(dst, *th, text, tone, field.X + R + 2, field.Y + R + 1);
    if (!ok.empty()) {
      if (const NineSlice* s = th->nineSlice("button")) s->Draw(dst, button);
      drawText(dst, *th, ok, Tone::Text, button.X + P, button.Y + R + 1);
    }
  });
  w.cy += h + G;
  return res;
}

bool Prompt(Window& w, PromptState& st, const PromptOpts& opts) {
  PromptOpts o = opts;
  // A caller's own OK label is kept; NoOK only suppresses the default.
  if (o.OK.empty() && !o.NoOK) o.OK = "OK";
  return input(w, st, true, o).Submitted;
}

FieldResult Field(Window& w, PromptState& st, const PromptOpts& opts) {
  return input(w, st, st.Focused, opts);
}

}  // namespace kestrel::ui
