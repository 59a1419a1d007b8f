/*
 * Draws the square slot frame (or its equipped variant), a centred full-size icon, a key label at
 * the top-left and a quantity at the bottom-right, all sized from SlotSize.
 */
#include "client/ui/theme/slotpicture.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "client/ui/theme/iconborder.hpp"
#include "client/ui/theme/text.hpp"

namespace kestrel::ui {

double SlotSize(const Theme& th) {
  // The extra 12 leaves a 6-pixel margin round the icon; a wider "slot" picture widens the slot
  // instead.
  double s = th.ItemIconSize() + 12;
  if (const NineSlice* pic = th.nineSlice("slot")) s = std::max(s, double(pic->w));
  return s;
}

void drawSlot(gfx::Image& dst, const Theme& th, std::string_view icon, int qty,
              std::string_view key, bool equipped, bool dim, double x, double y) {
  const double s = SlotSize(th);
  drawSlice(dst, th, equipped ? "slot_equipped" : "slot", Rect{x, y, s, s});
  if (!icon.empty()) {
    // Centring offset, floored to a whole pixel: a 28-pixel slot with a 16-pixel icon gives o = 6.
    double o = std::floor((s - th.FullIconSize(icon)) / 2);
    drawIconFull(dst, th, icon, x + o, y + o);
  }
  if (!key.empty()) DrawText(dst, th, key, Tone::Dim, x + 2, y);
  // A quantity of 0 or below draws no number.
  if (qty >= 1) {
    char buf[16];
    const std::string_view n(buf, std::to_chars(buf, buf + sizeof buf, qty).ptr - buf);
    // Right-aligned 2 pixels in from the slot's right edge, with its line ending at the slot's
    // bottom.
    DrawText(dst, th, n, dim ? Tone::Disabled : Tone::Text, x + s - 2 - th.TextWidth(n),
             y + s - th.lineH);
  }
}

}  // namespace kestrel::ui
