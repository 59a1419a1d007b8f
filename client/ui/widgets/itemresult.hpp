// What a widget of items (a list, a grid, a row of slots, a paperdoll, tabs) reports of one tick:
// the item it activated, the item under the pointer and its rectangle, and what the player did
// to a list's or grid's parts (a stepper, an option, a check box, a sort header, a drop). The
// widget only reports: the caller changes its rows after the call, never while the widget still
// reads them. A tooltip attaches to the hovered item in one call.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "client/ui/core/drag.hpp"
#include "client/ui/core/frame.hpp"
#include "client/ui/theme/types.hpp"
#include "client/ui/widgets/tooltip.hpp"

namespace kestrel::ui {

// Kept by the caller from tick to tick, a result takes no heap memory on a tick where nothing is
// dropped: every field but Dropped is a number, and an empty Dropped holds nothing.
struct ItemResult {
  int Activated = -1;    // the item activated this tick, or -1
  int Hovered = -1;      // the item under the pointer, or -1; never while something is dragged
  Rect HoveredRect{};    // its rectangle when Hovered is not -1
  int SortClicked = -1;  // the column header clicked (or picked) this tick, or -1
  int StepRow = -1;      // the stepper row whose button was clicked this tick, or -1
  int StepDelta = 0;     // +1 for its increase button, -1 for its decrease button
  int ChoiceRow = -1;    // the row whose part was chosen or toggled this tick, or -1
  int ChoicePart = -1;   // that part's index in the row's Parts
  int ChoiceValue = 0;   // the option picked; for a toggle 1 to switch it on, 0 to switch it off
  int CheckRow = -1;     // the row whose check box was clicked this tick, or -1
  int DroppedOn = -1;    // the row or cell a payload was dropped on this tick, or -1
  std::optional<DragPayload> Dropped{};  // that payload

  // True when an item was activated.
  explicit operator bool() const { return Activated >= 0; }
};

// Sets Hovered and HoveredRect to the first of n rectangles (item first + i) under the pointer,
// unless a drag is in progress, the pointer lies under a window drawn above, or it is over none.
void hoverItems(const Frame& f, ItemResult& res, const Rect* rects, size_t n, int first);

// Shows lines as a tooltip when an item is hovered; answers whether it did.
bool Tooltip(Frame& f, const ItemResult& over, const std::vector<TooltipLine>& lines);
// Shows the hovered item's own lines (perItem[Hovered]) when there are any.
bool Tooltip(Frame& f, const ItemResult& over,
             const std::vector<std::vector<TooltipLine>>& perItem);

}  // namespace kestrel::ui
