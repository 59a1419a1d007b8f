// Socket strips (a row-wrapped strip of item slots, each with a mark above and a label below)
// and drop checks: a rectangle that shows, while something is dragged over it, whether it
// would take it (a tick or a cross).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "client/gfx/gfx.hpp"
#include "client/ui/core/drag.hpp"
#include "client/ui/core/window.hpp"
#include "client/ui/theme/types.hpp"
#include "client/ui/widgets/slots.hpp"

namespace kestrel::ui {

// One slot of a socket strip.
struct SocketSpec {
  SlotSpec Slot{};
  std::string Label{};  // centred under the slot
  Tone LabelTone = Tone::Text;
  std::string Mark{};  // short text centred above the slot
  Tone MarkTone = Tone::Text;
  bool Highlight = false;  // a highlight frame around the slot
};

// Sockets lays out and records a strip at the window's content cursor and answers every slot's
// rectangle in order. It takes no input: callers use the rectangles for drops, tooltips and
// clicks.
std::vector<Rect> Sockets(Window& w, const std::vector<SocketSpec>& specs);
// The same into a list the caller keeps from tick to tick (its storage is reused).
void Sockets(Window& w, const std::vector<SocketSpec>& specs, std::vector<Rect>& rects);

struct DropCheckResult {
  std::optional<DragPayload> Over;     // the payload dragged over the rectangle
  std::optional<DragPayload> Dropped;  // the payload dropped on it this tick
};

// DropCheck makes r a drop target that shows its verdict while a payload is over it; an
// accepted payload released over it ends the drag and is answered as dropped.
DropCheckResult DropCheck(Window& w, Rect r, const DropAccepts& accepts);
// The same into a result the caller keeps for this target from tick to tick: while the same
// payload stays over it, its copy reuses the storage of the previous tick's.
void DropCheck(Window& w, Rect r, const DropAccepts& accepts, DropCheckResult& res);

// The verdict mark in r's top-right corner: a tick when ok, else a cross.
void drawVerdict(gfx::Image& dst, bool ok, gfx::Color c, Rect r);

}  // namespace kestrel::ui
