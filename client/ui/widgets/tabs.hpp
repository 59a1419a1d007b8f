// Tabs: a row of tabs inside a window, left-aligned in its flow. The caller keeps the selected
// index; a click on a tab or the arrow keys (wrapping at both ends) change it.
#pragma once

#include <string>
#include <vector>

#include "client/ui/core/window.hpp"
#include "client/ui/widgets/itemresult.hpp"

namespace kestrel::ui {

struct TabsOpts {
  bool NoKeys = false;  // leave the arrow keys to other widgets
};

// Tabs answers whether selected changed this tick. A selection outside the names highlights no
// tab until a key or click sets one; with no names nothing is taken or drawn.
bool Tabs(Window& w, int& selected, const std::vector<std::string>& names, TabsOpts opts = {});
// The same reporting the tab selected this tick as Activated and the hovered tab into res.
bool Tabs(Window& w, int& selected, const std::vector<std::string>& names, TabsOpts opts,
          ItemResult& res);

}  // namespace kestrel::ui
