// Toolbar: one row of controls inside a window, laid out left to right at the content cursor:
// text buttons, buttons bound to a key, dropdowns and a search box.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "client/ui/core/window.hpp"

namespace kestrel::ui {

// DropdownState is kept by the caller for each dropdown.
struct DropdownState {
  bool Open = false;
  int Hover = 0;  // the entry lit in the open list
};

// PromptState is the state of a search box or text field, kept by the caller.
struct PromptState {
  std::u32string Text;
  bool Focused = false;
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

class Toolbar {
 public:
  explicit Toolbar(Window& win);

  Rect next(double width);
  double room() const;
  bool Button(std::string_view label, bool active, bool disabled);
  bool KeyButton(std::string_view label, Key key, bool active, bool disabled);
  bool button(std::string_view label, bool active, bool disabled, bool forced);
  // Dropdown and IconDropdown answer whether sel changed this tick.
  bool Dropdown(DropdownState& st, int& sel, const std::vector<std::string>& labels);
  bool IconDropdown(DropdownState& st, int& sel, const std::vector<std::string>& labels,
                    const std::vector<std::string>& icons);
  // Search answers whether the text changed; width 0 or less takes the room left.
  bool Search(PromptState& st, std::string_view placeholder, double width);
  void End();

  Window* w;
  double x;
  double h;
};

}  // namespace kestrel::ui
