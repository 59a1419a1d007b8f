/*
 * Finds which item rectangle lies under the pointer and shows a tooltip for that hovered item.
 * Widgets call hoverItems while they are built, and callers then pass the filled result to
 * Tooltip.
 */
#include "client/ui/widgets/itemresult.hpp"

#include "client/ui/core/drag.hpp"

namespace kestrel::ui {

ItemResult*& itemReport() {
  // Each thread gets its own slot, which starts as null.
  thread_local ItemResult* report = nullptr;
  return report;
}

void hoverItems(const Frame& f, ItemResult& res, const Rect* rects, size_t n, int first) {
  // Resets first, so every early return leaves no item hovered.
  res.Hovered = -1;
  res.HoveredRect = Rect{};
  if (f.In() == nullptr || (f.Drag() != nullptr && f.Drag()->active) || detail::covered(f)) return;
  for (size_t i = 0; i < n; i++) {
    // When rectangles overlap, the lowest index wins.
    if (rects[i].Contains(f.In()->MouseX, f.In()->MouseY)) {
      res.Hovered = first + static_cast<int>(i);
      res.HoveredRect = rects[i];
      return;
    }
  }
}

bool Tooltip(Frame& f, const ItemResult& over, const std::vector<TooltipLine>& lines) {
  if (over.Hovered < 0 || lines.empty()) return false;
  Tooltip(f, lines);
  return true;
}

bool Tooltip(Frame& f, const ItemResult& over,
             const std::vector<std::vector<TooltipLine>>& perItem) {
  // A hovered item past the end of perItem gets no tooltip.
  if (over.Hovered < 0 || static_cast<size_t>(over.Hovered) >= perItem.size()) return false;
  return Tooltip(f, over, perItem[static_cast<size_t>(over.Hovered)]);
}

}  // namespace kestrel::ui
