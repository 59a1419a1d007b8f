// Icons by name (the theme's own sheet first, then the item icon table), the coloured two-ring
// border of item icons, the action-icon treatment, and the mouse cursor.
#pragma once

#include <functional>
#include <string_view>

#include "client/gfx/gfx.hpp"
#include "client/ui/theme/theme.hpp"

namespace kestrel::ui {

// The border colours of an item (non-premultiplied) and whether it has one.
struct IconBorder {
  gfx::Color Outer, Inner;
  bool Has = false;
};

// ItemBorder is absent unless the embedding program sets it.
extern std::function<IconBorder(std::string_view name)> ItemBorder;

// DrawIcon draws an icon at the theme's icon size; unknown names draw nothing.
void DrawIcon(gfx::Image& dst, const Theme& th, std::string_view name, double x, double y);
// drawIconFull draws an icon at its full size (item icons at the cell size, with a border).
void drawIconFull(gfx::Image& dst, const Theme& th, std::string_view name, double x, double y);
// drawItemIcon draws an item icon with opts; action icons get a plate and the section colour.
void drawItemIcon(gfx::Image& dst, const Theme& th, std::string_view name, int size,
                  gfx::DrawImageOptions opts, double x, double y);

IconBorder iconBorder(std::string_view name);
void drawIconBorder(gfx::Image& dst, gfx::Color outer, gfx::Color inner, double x, double y,
                    int size);
// ring is an n x n transparent picture with a one-pixel white square outline.
gfx::Image ring(int n);
// actionPlate is an n x n opaque white picture less its four corner pixels; cached per size.
gfx::Image actionPlate(int n);

// The action treatment's colours, non-premultiplied: the symbol's, then the plate's.
struct ActionColors {
  gfx::Color Symbol, Plate;
};
ActionColors ActionIconColors(const Theme& th);
bool IsActionIcon(std::string_view name);

// drawCursor draws the theme's cursor with its hot spot on (x, y); nothing without a cursor.
void drawCursor(gfx::Image& dst, const Theme& th, double x, double y);

}  // namespace kestrel::ui
