// What a widget of items (a list, a grid, a row of slots, a paperdoll, tabs) reports of one tick
// besides the item it activated: the item under the pointer and its rectangle, a sort header
// clicked, a drop taken. A tooltip attaches to the hovered item in one call.
#pragma once

#include <cstddef>
#include <vector>

#include "client/ui/core/frame.hpp"
#include "client/ui/theme/types.hpp"
#include "client/ui/widgets/tooltip.hpp"

namespace kestrel::ui {

struct ItemResult {
  int Activated = -1;    // the item activated this tick, or -1
  int Hovered = -1;      // the item under the pointer, or -1; never while something is dragged
  Rect HoveredRect{};    // its rectangle when Hovered is not -1
  int SortClicked = -1;  // the column header clicked (or picked) this tick, or -1
  bool Dropped = false;  // a payload was dropped on one of the items this tick

  // True when an item was activated.
  explicit operator bool() const { return Activated >= 0; }
};

// The item result a widget being built writes its sort and drop events into, or null; the
// widgets' result forms set it for the length of the build.
ItemResult*& itemReport();

// While it lives, res starts empty and receives the sort and drop events of the widget built.
class itemReporting {
 public:
  explicit itemReporting(ItemResult& res) : outer_(itemReport()) {
    res = ItemResult{};
    itemReport() = &res;
  }
  ~itemReporting() { itemReport() = outer_; }
  itemReporting(const itemReporting&) = delete;
  itemReporting& operator=(const itemReporting&) = delete;

 private:
  ItemResult* outer_;
};

// Sets Hovered and HoveredRect to the first of n rectangles (item first + i) under the pointer,
// unless a drag is in progress, the pointer lies under a window drawn above, or it is over none.
void hoverItems(const Frame& f, ItemResult& res, const Rect* rects, size_t n, int first);

// reportRows builds a widget of rows (a list or a grid) with build, collecting its sort and drop
// events into res, then finds the hovered row in the rectangles the build left in st.
template <typename State, typename Build>
int reportRows(const Frame& f, const State& st, ItemResult& res, Build build) {
  {
    itemReporting reporting(res);
    res.Activated = build();
  }
  hoverItems(f, res, st.rowRects.data(), st.rowRects.size(), st.rowsFrom);
  return res.Activated;
}

// Shows lines as a tooltip when an item is hovered; answers whether it did.
bool Tooltip(Frame& f, const ItemResult& over, const std::vector<TooltipLine>& lines);
// Shows the hovered item's own lines (perItem[Hovered]) when there are any.
bool Tooltip(Frame& f, const ItemResult& over,
             const std::vector<std::vector<TooltipLine>>& perItem);

}  // namespace kestrel::ui
