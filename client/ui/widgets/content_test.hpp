// For the widget tests (not installed): a window's content as pixels, to compare with what a
// widget should draw without the window's panel and title around it.
#pragma once

#include "client/gfx/gfx.hpp"
#include "client/ui/core/window.hpp"

namespace kestrel::ui::testing {

// Runs the content steps the window recorded so far onto a clear picture of w x h.
inline gfx::Image windowContent(const Window& win, int w, int h) {
  gfx::Image img = *gfx::Image::New(w, h);
  for (const DrawStep& s : detail::wcore(win).ops) s(img);
  return img;
}

}  // namespace kestrel::ui::testing
