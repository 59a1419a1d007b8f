// The picture of an item slot: a square frame with a full-size icon, a key label top-left and a
// quantity bottom-right. The slot widgets, the grid, the paperdoll, the sockets and the dragged
// item all draw it.
#pragma once

#include <string_view>

#include "client/gfx/gfx.hpp"
#include "client/ui/theme/theme.hpp"

namespace kestrel::ui {

// The side of a slot: the larger of the item icon size + 12 and the width of "slot".
double SlotSize(const Theme& th);
// Draws one slot with its top-left corner at (x, y).
void drawSlot(gfx::Image& dst, const Theme& th, std::string_view icon, int qty,
              std::string_view key, bool equipped, bool dim, double x, double y);

}  // namespace kestrel::ui
