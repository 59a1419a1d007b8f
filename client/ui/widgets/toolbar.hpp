// Toolbar: one row of controls inside a window, laid out left to right at the content cursor:
// text buttons, buttons bound to a key, dropdowns and a search box.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "client/ui/core/window.hpp"
#include "client/ui/widgets/promptstate.hpp"

namespace kestrel::ui {

// DropdownState is kept by the caller for each dropdown.
struct DropdownState {
  bool Open = false;
  int Hover = 0;  // the entry lit in the open list
};

// printableChar: what text boxes accept: graphic characters and the plain space.
bool printableChar(char32_t c);
// utf8Text encodes a box's code points as UTF-8 for measuring and drawing.
std::string utf8Text(const std::u32string& s);
// Pick by label compares labels case-folded (Unicode simple case folding), trimmed of white
// space.
std::string foldCase(std::string_view s);
std::string_view trimSpace(std::string_view s);

// PendingPick presses a button (or picks a list row) by its label; taking it clears it.
extern std::string PendingPick;

// KeyLabel is the short name of a key on key buttons: "Del", "Esc", digits without "Digit".
std::string KeyLabel(Key k);
// takePickButton answers whether PendingPick names this label (equal or a prefix, ignoring
// case and surrounding white space), clearing it when it does.
bool takePickButton(std::string_view label);

// How a toolbar button shows: lit (a toggle that is on), or disabled (drawn dim, never pressed).
struct ButtonOpts {
  bool Active = false;
  bool Disabled = false;
};

class Toolbar {
 public:
  explicit Toolbar(Window& win);

  // The width left on the bar's line.
  double Room() const;
  bool Button(std::string_view label, ButtonOpts opts = {});
  bool KeyButton(std::string_view label, Key key, ButtonOpts opts = {});
  // The rectangle of the control placed last (for a tooltip over it).
  Rect Last() const { return last; }
  // Dropdown and IconDropdown answer whether sel changed this tick.
  bool Dropdown(DropdownState& st, int& sel, const std::vector<std::string>& labels);
  bool IconDropdown(DropdownState& st, int& sel, const std::vector<std::string>& labels,
                    const std::vector<std::string>& icons);
  // Search answers whether the text changed; width 0 or less takes the room left.
  bool Search(PromptState& st, std::string_view placeholder, double width);
  void End();

 private:
  Rect next(double width);
  bool button(std::string_view label, bool active, bool disabled, bool forced);

  Window* w;
  double x;  // where the next control goes
  double h;  // the height of every control
  Rect last;
};

}  // namespace kestrel::ui
