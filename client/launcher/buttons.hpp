// The launcher's row of buttons: each bound to a key (shown in brackets after its label),
// lit when the pointer is over it, and one of them holding a visible focus that Tab and
// Shift+Tab move and Enter presses. The row wraps onto a second line when it is too wide.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "client/ui/core/window.hpp"

namespace kestrel::launcher {

struct ButtonSpec {
  std::string Label;  // shown as "Label (K)"
  ui::Key Key;
  bool Disabled = false;
};

// ButtonRowState is kept by the caller: which button has the focus, and for which set of
// buttons (a new set puts the focus back on the default).
struct ButtonRowState {
  int Focus = -1;
  std::string Set;
};

// ButtonRow lays the buttons out at the window's content cursor and answers the index of the
// button pressed this tick (by click, its key, or Enter on the focused one), or -1. The
// focus starts on defaultFocus whenever the set of labels changes.
int ButtonRow(ui::Window& win, ButtonRowState& st, std::span<const ButtonSpec> buttons,
              int defaultFocus);

// ButtonRowHeight is the height the row takes for these buttons in the window's inner width.
double ButtonRowHeight(const ui::Window& win, std::span<const ButtonSpec> buttons);

}  // namespace kestrel::launcher
