#include "client/ui/widgets/prompt.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

#include "client/ui/theme/text.hpp"
#include "client/ui/theme/unicode.hpp"
#include "client/ui/widgets/toolbar.hpp"

namespace kestrel::ui {

std::optional<std::string> PendingEntry;

std::optional<std::string> takeEntry() {
  std::optional<std::string> e = std::move(PendingEntry);
  PendingEntry.reset();
  return e;
}

namespace {

constexpr int defaultMaxLen = 32;

struct fieldRules {
  bool numeric;
  int max;
  size_t maxLen;

  bool acceptable(char32_t c) const {
    return printableChar(c) && (!numeric || unicode::DecimalDigit(c) >= 0);
  }
  void append(std::u32string& text, char32_t c) const {
    if (acceptable(c) && text.size() < maxLen) text.push_back(c);
  }
  // In numeric mode with a cap, a text that reads as a number above it becomes the cap.
  void cap(std::u32string& text) const {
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
      int d = unicode::DecimalDigit(c);
      if (d < 0) return false;
      if (significant == 0 && d == 0) continue;
      if (++significant <= 19) value = value * 10 + d;
    }
    return significant > 19 || value > static_cast<uint64_t>(max);
  }
};

// A field as recorded: its box, the text shown and the OK button, texts kept by the frame.
struct FieldStep {
  const Theme* th;
  Rect field, button;
  std::string_view text;
  Tone tone;
  std::string_view ok;
  double P, R;
  void operator()(gfx::Image& dst) const {
    drawSlice(dst, *th, "input", field);
    DrawText(dst, *th, text, tone, field.X + R + 2, field.Y + R + 1);
    if (!ok.empty()) {
      drawSlice(dst, *th, "button", button);
      DrawText(dst, *th, ok, Tone::Text, button.X + P, button.Y + R + 1);
    }
  }
  bool operator==(const FieldStep&) const = default;
};

// fieldText as a view of storage reused from call to call: the text is encoded once and its
// ends are measured as views of it.
std::string_view fieldView(const Theme& th, const std::u32string& text, bool focused, double room) {
  thread_local std::string utf8;
  thread_local std::vector<size_t> starts;  // where each character begins in utf8
  utf8.clear();
  starts.clear();
  for (char32_t c : text) {
    starts.push_back(utf8.size());
    unicode::AppendUTF8(utf8, c);
  }
  if (focused) {
    starts.push_back(utf8.size());
    utf8 += '_';
  }
  const std::string_view all = utf8;
  if (starts.empty()) return all;
  // The fewest first characters to drop, keeping one at least. An end grows no narrower as it
  // grows longer, so halving finds it without measuring every end of a long text.
  size_t from = 0, most = starts.size() - 1;
  while (from < most) {
    const size_t mid = from + (most - from) / 2;
    if (th.TextWidth(all.substr(starts[mid])) > room) {
      from = mid + 1;
    } else {
      most = mid;
    }
  }
  return all.substr(starts[from]);
}

}  // namespace

std::string fieldText(const Theme& th, const std::u32string& text, bool focused, double room) {
  return std::string(fieldView(th, text, focused, room));
}

namespace {

// The body of Prompt and Field; ok is the button's label, none when empty.
FieldResult field(Window& w, PromptState& st, FieldRole role, const PromptOpts& opts,
                  std::string_view ok) {
  const Theme* th = &w.theme();
  Input* in = w.Frame().In();
  const fieldRules rules{opts.Numeric, opts.Max,
                         static_cast<size_t>(opts.MaxLen > 0 ? opts.MaxLen : defaultMaxLen)};
  FieldResult res;
  if (!opts.Label.empty()) w.Text(opts.Label, Tone::Text);

  const double P = w.pad(), R = th->Spacing.RowPad, L = w.lineH(), G = th->Spacing.Gap;
  const double x = w.ContentX(), y = w.ContentY(), h = 2 * R + L + 2;
  double d = w.InnerWidth();
  Rect button;
  if (!ok.empty()) {
    const double b = 2 * P + th->TextWidth(ok);
    button = Rect{x + d - b, y, b, h};
    if (in->Clicked && button.Contains(in->MouseX, in->MouseY) && in->TakeClick()) {
      res.Submitted = true;
    }
    d -= G + b;
  }
  const Rect box{x, y, d, h};
  FieldTurn turn(w.Frame(), &st, st.Focused, st.Mark, box, role, button);
  res.Clicked = turn.Clicked();
  const bool focused = turn.Focused();
  if (focused) {
    in->Typing = true;
    for (char32_t c : typeable(in->TakeChars())) {
      rules.append(st.Text, c);
      rules.cap(st.Text);
    }
    if (in->TakeKey(Key::Backspace) && !st.Text.empty()) st.Text.pop_back();
    if (in->TakeKey(Key::Enter) || in->TakeKey(Key::NumpadEnter)) res.Submitted = true;
    if (std::optional<std::string> entry = takeEntry()) {
      st.Text.clear();
      for (char32_t c : typeable(app::DecodeUTF8(*entry))) rules.append(st.Text, c);
      rules.cap(st.Text);
      res.Submitted = true;
    }
  }

  Frame& f = w.Frame();
  const std::string_view text = f.Keep(fieldView(*th, st.Text, focused, d - 2 * (R + 2)));
  const Tone tone = focused ? Tone::Highlight : Tone::Text;
  w.draw(FieldStep{th, box, button, text, tone, f.Keep(ok), P, R});
  w.Advance(h + G);
  return res;
}

}  // namespace

bool Prompt(Window& w, PromptState& st, const PromptOpts& opts) {
  const std::string_view ok = opts.OK.empty() && !opts.NoOK ? std::string_view("OK") : opts.OK;
  return field(w, st, FieldRole::Always, opts, ok).Submitted;
}

FieldResult Field(Window& w, PromptState& st, const PromptOpts& opts) {
  return field(w, st, FieldRole::Field, opts, opts.OK);
}

}  // namespace kestrel::ui
