// Item grids: square slots in rows that fill the window's width (an inventory view), with a
// keyboard and mouse selection, scrolling by whole rows, and the list's drag and drop hooks; a
// drop is reported in the ItemResult of the result form.
// A grid keeps its selection in a ListState: Selected is the selected cell and Scroll counts
// rows of cells, and after the build RowRect(cell) answers a visible cell's rectangle; the
// state's other fields are left alone.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/ui/core/drag.hpp"
#include "client/ui/core/input.hpp"
#include "client/ui/core/window.hpp"
#include "client/ui/theme/types.hpp"
#include "client/ui/widgets/itemresult.hpp"
#include "client/ui/widgets/list.hpp"

namespace kestrel::ui {

// One grid cell, shown as an item slot.
struct Cell {
  std::string Icon{};     // item or theme icon
  int Qty = 0;            // shown when 1 or more
  std::string Badge{};    // the slot's key label, top-left
  bool Equipped = false;  // "slot_equipped" instead of "slot"
  bool Dim = false;       // the quantity in the disabled tone
};

// Options of one grid; the zero value is a fully interactive grid.
struct GridOpts {
  std::string Empty{};  // "" means "(nothing here)"
  bool NoKeys = false;
  bool ClickSelects = false;  // a click only selects; Enter activates
  // When set, every visible cell it answers a payload for is a drag source. Asked while the
  // grid is built: it answers and changes nothing.
  std::function<std::optional<DragPayload>(int cell)> Drag{};
  // When set, visible cells are drop targets (cell indices); build a grid with drops in the
  // result form, which reports them.
  const RowDrop* Drop = nullptr;
};

// Grid lays out, handles and records a grid at the window's content cursor. Answers the cell
// activated this tick (a click, or Enter), or -1.
int Grid(Window& w, ListState& st, const std::vector<Cell>& cells, const GridOpts& opts);
// The same, filling res with this tick's events: the activated and hovered cells and a drop.
int Grid(Window& w, ListState& st, const std::vector<Cell>& cells, const GridOpts& opts,
         ItemResult& res);

// The keyboard, wheel and click handling of a grid of cellCount cells in columns columns with
// visibleRows rows shown from st.Scroll; cellRects are the visible cells' rectangles, the first
// standing for cell columns * st.Scroll. Keeps the selected row in view and clamps Scroll.
// Answers the activated cell or -1.
int gridNavigate(ListState& st, int cellCount, int columns, int visibleRows, Input& in,
                 const std::vector<Rect>& cellRects, const GridOpts& opts);

}  // namespace kestrel::ui
