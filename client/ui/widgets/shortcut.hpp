// Shortcuts: free-standing buttons placed anywhere on the screen, outside windows, showing an
// icon, a key cap and a label. They answer the mouse only; the key on the cap is the caller's
// to handle.
#pragma once

#include <string>
#include <utility>

#include "client/ui/core/frame.hpp"

namespace kestrel::ui {

struct ShortcutSpec {
  std::string Icon{};  // a theme or item icon; unknown names show nothing and take no room
  std::string Key{};   // the text on the key cap, shown as given
  std::string Label{};
  bool Disabled = false;  // no hover, no clicks (it still counts for OverUI)
};

// ShortcutSize answers the shortcut's (width, height).
std::pair<double, double> ShortcutSize(const Theme& th, const ShortcutSpec& spec);

// Shortcut places a shortcut with its top-left at (x, y) and answers its rectangle and whether
// it was clicked this tick.
std::pair<Rect, bool> Shortcut(Frame& f, double x, double y, const ShortcutSpec& spec);

}  // namespace kestrel::ui
