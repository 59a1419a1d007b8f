// Tooltips: a small panel of lines beside the mouse pointer, drawn above every window and
// kept on the screen.
#pragma once

#include <string>
#include <vector>

#include "client/ui/core/frame.hpp"

namespace kestrel::ui {

struct TooltipLine {
  std::string Text{};
  ui::Tone Tone = ui::Tone::Text;
};

// Tooltip shows the lines near the mouse in the frame's top list and records where the panel
// went (TooltipRect). No lines: nothing is shown and the rectangle is left as it was.
void Tooltip(Frame& f, const std::vector<TooltipLine>& lines);

}  // namespace kestrel::ui
