// Text prompts: a one-line text field inside a window, with an optional label line above it and
// an optional button to its right. The text lives in the caller's PromptState (promptstate.hpp).
// While focused the field owns the keyboard: it takes the tick's typed characters, deletes with
// Backspace and submits with Enter, and no other widget sees those keys.
#pragma once

#include <optional>
#include <string>

#include "client/ui/core/window.hpp"
#include "client/ui/widgets/promptstate.hpp"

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
  bool Clicked = false;  // the field itself was clicked (a Field takes the focus)
};

// Prompt is an always-focused field: it owns the keyboard whenever it is built, but leaves
// Escape and Tab to its caller. Its button is OK, or "OK" unless NoOK.
bool Prompt(Window& w, PromptState& st, const PromptOpts& opts);
// Field takes part in the frame's keyboard focus (focus.hpp): a click on it, Tab from the field
// before it, or setting st.Focused focuses it; Escape, a click elsewhere or Tab lets go. Its
// button is OK itself, none when empty.
FieldResult Field(Window& w, PromptState& st, const PromptOpts& opts);

// fieldText is what a field shows: its text, with the caret "_" when focused, less its first
// characters while wider than room, so a long text shows its end (one character at least).
std::string fieldText(const Theme& th, const std::u32string& text, bool focused, double room);

}  // namespace kestrel::ui
