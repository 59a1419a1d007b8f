// Pictures: plain 8-bit RGBA pixels for the art pipeline.
#include <algorithm>
#include <cstring>

#include "client/gfx/internal.hpp"

namespace kestrel::gfx {

// Pictures keep straight RGBA bytes row by row, W * 4 bytes per row with no padding. Each method
// first checks WellFormed and clips rectangles to the picture through Intersect, so bad
// coordinates read as transparent or change nothing. A non-positive size gives an empty picture
// that every later call ignores.
Picture Picture::New(int w, int h) {
  Picture p;
  if (w <= 0 || h <= 0) return p;
  p.W = w;
  p.H = h;
  p.Pix.assign(static_cast<size_t>(w) * h * 4, 0);
  return p;
}

Color Picture::At(int x, int y) const {
  if (!WellFormed(*this) || x < 0 || y < 0 || x >= W || y >= H) return Color{};
  const uint8_t* p = Pix.data() + (static_cast<size_t>(y) * W + x) * 4;
  return Color{p[0], p[1], p[2], p[3]};
}

void Picture::Set(int x, int y, Color c) {
  if (!WellFormed(*this) || x < 0 || y < 0 || x >= W || y >= H) return;
  uint8_t* p = Pix.data() + (static_cast<size_t>(y) * W + x) * 4;
  p[0] = c.R, p[1] = c.G, p[2] = c.B, p[3] = c.A;
}

Picture Picture::Sub(IRect r) const {
  if (!WellFormed(*this)) return Picture{};
  // A disjoint r comes back empty, so New gives an empty picture and no row is copied.
  r = Intersect(r, IRect{0, 0, W, H});
  Picture out = New(r.W, r.H);
  for (int y = 0; y < r.H; y++)
    std::memcpy(out.Pix.data() + static_cast<size_t>(y) * r.W * 4,
                Pix.data() + (static_cast<size_t>(r.Y + y) * W + r.X) * 4,
                static_cast<size_t>(r.W) * 4);
  return out;
}

void Picture::ClearRect(IRect r) {
  if (!WellFormed(*this)) return;
  r = Intersect(r, IRect{0, 0, W, H});
  for (int y = 0; y < r.H; y++)
    std::memset(Pix.data() + (static_cast<size_t>(r.Y + y) * W + r.X) * 4, 0,
                static_cast<size_t>(r.W) * 4);
}

void Picture::DrawOver(const Picture& src, int x, int y) {
  if (!WellFormed(*this) || !WellFormed(src)) return;
  IRect r = Intersect(IRect{x, y, src.W, src.H}, IRect{0, 0, W, H});
  for (int j = 0; j < r.H; j++) {
    // r.X - x and r.Y - y skip the source columns and rows clipped off at the left and top.
    const uint8_t* s = src.Pix.data() + (static_cast<size_t>(r.Y - y + j) * src.W + (r.X - x)) * 4;
    uint8_t* d = Pix.data() + (static_cast<size_t>(r.Y + j) * W + r.X) * 4;
    for (int i = 0; i < r.W; i++, s += 4, d += 4) {
      uint32_t sa = s[3];
      if (sa == 0) continue;
      if (sa == 255) {
        std::memcpy(d, s, 4);
        continue;
      }
      // Straight-alpha source-over, in units of 255 * 255 for the alpha.
      uint32_t da = d[3];
      // For example, sa 128 over da 255 gives keep 32385 and oa 65025, so the output alpha is 255;
      // oa is never zero here because sa is at least 1.
      uint32_t keep = da * (255 - sa);  // destination weight, scaled by 255
      uint32_t oa = sa * 255 + keep;    // output alpha, scaled by 255
      for (int k = 0; k < 3; k++)
        d[k] = static_cast<uint8_t>((s[k] * sa * 255 + d[k] * keep + oa / 2) / oa);
      d[3] = static_cast<uint8_t>((oa + 127) / 255);
    }
  }
}

}  // namespace kestrel::gfx
