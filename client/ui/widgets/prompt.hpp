// Text prompts: a one-line text field inside a window, with an optional label line above it and
// an optional button to its right. The text lives in the caller's PromptState (toolbar.hpp).
// While focused the field takes the tick's typed characters, deletes with Backspace, submits
// with Enter and sets the input's Typing, so key shortcuts elsewhere stand back.
#pragma once

#include <optional>
#include <string>

#include "client/ui/core/window.hpp"
#include "client/ui/widgets/toolbar.hpp"

namespace kestrel::ui {

struct PromptOpts {
  std::string Label{};   // a text line above the field; none when empty
  bool Numeric = false;  // decimal digits only
  int Max = 0;           // numeric: when above 0, the largest value the text may hold
  int MaxLen = 0;        // the most characters; 0 or less means 32
  std::string OK{};      // caption of the button right of the field; none when empty
  bool NoOK = false;     // Prompt only: no default "OK" button
};

// PendingEntry, when set by the embedding program, is taken over by the next focused field as
// its whole text, which it then submits.
extern std::optional<std::string> PendingEntry;
// takeEntry answers the pending text, if any, and clears it.
std::optional<std::string> takeEntry();

struct FieldResult {
  bool Submitted = false;
  bool Clicked = false;  // the field itself was clicked: the caller may move the focus
};

// Prompt is an always-focused field; its button is OK, or "OK" unless NoOK.
bool Prompt(Window& w, PromptState& st, const PromptOpts& opts);
// Field follows st.Focused (which it never changes); its button is OK itself, none when empty.
FieldResult Field(Window& w, PromptState& st, const PromptOpts& opts);
// input is the body both share.
FieldResult input(Window& w, PromptState& st, bool focused, const PromptOpts& opts);

// fieldText is what a field shows: its text, with the caret "_" when focused, less its first
// characters while wider than room, so a long text shows its end (one character at least).
std::string fieldText(const Theme& th, const std::u32string& text, bool focused, double room);

// decimalDigit is the value of a decimal digit of any script (Unicode Nd), or -1.
int decimalDigit(char32_t c);

}  // namespace kestrel::ui
