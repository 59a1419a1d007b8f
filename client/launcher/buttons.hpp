// The launcher's row of buttons: each bound to a key (shown in brackets after its label),
// lit when the pointer is over it, and one of them holding a visible focus that Tab and
// Shift+Tab move and Enter presses. Secondary buttons line up from the left, smaller (in the
// plainer small face when one is given); the main action, larger and lit, stands at the right
// end. The row wraps onto more lines only when too narrow.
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
  bool Primary = false;  // the main action: larger, lit, at the right end
  bool Lit = false;      // drawn lit, as a toggle that is on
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
// small, when not null, is the face of the secondary buttons.
int ButtonRow(ui::Window& win, ButtonRowState& st, std::span<const ButtonSpec> buttons,
              int defaultFocus, const gfx::Face* small = nullptr);

// ButtonRowHeight is the height the row takes for these buttons in the window's inner width.
double ButtonRowHeight(const ui::Window& win, std::span<const ButtonSpec> buttons,
                       const gfx::Face* small = nullptr);

}  // namespace kestrel::launcher
