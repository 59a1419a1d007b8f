// A tiny in-memory theme for the toolkit's tests: the 7 x 13 bitmap face, the built-in themes'
// spacing, and every picture a flat colour of its own so drawings can be told apart by pixel.
#pragma once

#include <algorithm>
#include <memory>

#include "client/ui/theme/theme.hpp"

namespace kestrel::ui::testing {

inline gfx::Image flat(int w, int h, gfx::Color c) {
  gfx::Picture p = gfx::Picture::New(w, h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) p.Set(x, y, c);
  return gfx::Image::FromPicture(p);
}

inline void addSlice(Theme& th, const char* name, int w, int h, int inset, gfx::Color c) {
  th.images[name] = NineSlice{flat(w, h, c), w, h, inset, inset, inset, inset, false};
}

inline std::unique_ptr<Theme> testTheme() {
  auto th = std::make_unique<Theme>();
  th->Name = "test";
  th->Spacing = Spacing{6, 2, 4, 8};
  for (int i = 0; i < ToneCount; i++) {
    th->colors[i] = gfx::Color{static_cast<uint8_t>(20 * i + 40), 200, 100, 255};
  }
  th->face = gfx::BitmapFace();
  th->setLineHeight();
  addSlice(*th, "panel", 24, 24, 8, {10, 10, 60, 255});
  addSlice(*th, "titlebar", 24, 16, 4, {10, 60, 10, 255});
  addSlice(*th, "button", 16, 14, 5, {60, 10, 10, 255});
  addSlice(*th, "button_active", 16, 14, 5, {90, 10, 10, 255});
  addSlice(*th, "input", 16, 14, 4, {30, 30, 30, 255});
  addSlice(*th, "row_highlight", 12, 12, 4, {70, 70, 0, 255});
  addSlice(*th, "bar_frame", 16, 6, 2, {1, 2, 3, 255});
  addSlice(*th, "bar_fill", 16, 6, 2, {0, 250, 0, 255});
  addSlice(*th, "bar_wound", 16, 6, 2, {250, 0, 0, 255});
  addSlice(*th, "keycap", 10, 10, 3, {50, 50, 50, 255});
  addSlice(*th, "scrollbar", 6, 12, 2, {80, 80, 80, 255});
  addSlice(*th, "scroll_thumb", 6, 12, 2, {160, 160, 160, 255});
  th->icons = flat(32, 16, {255, 0, 255, 255});
  th->iconSize = 16;
  th->iconIndex = {{"heart", 0}, {"coin", 1}};
  return th;
}

// The bounding box of the pixels of one colour within [x0, x1) x [y0, y1).
struct Box {
  int X0 = 1 << 30, Y0 = 1 << 30, X1 = -1, Y1 = -1;  // inclusive
  int n = 0;
};
inline Box boxOf(const gfx::Image& img, gfx::Color c, int x0 = 0, int y0 = 0, int x1 = 1 << 20,
                 int y1 = 1 << 20) {
  Box b;
  for (int y = std::max(0, y0); y < std::min(img.Height(), y1); y++)
    for (int x = std::max(0, x0); x < std::min(img.Width(), x1); x++) {
      if (img.At(x, y) != c) continue;
      b.X0 = std::min(b.X0, x), b.Y0 = std::min(b.Y0, y);
      b.X1 = std::max(b.X1, x), b.Y1 = std::max(b.Y1, y);
      b.n++;
    }
  return b;
}

}  // namespace kestrel::ui::testing
