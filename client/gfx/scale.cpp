// ScaleInto: nearest or Catmull-Rom scaling of a whole picture into a rectangle.
#include <cstring>
#include <vector>

#include "client/gfx/internal.hpp"

namespace kestrel::gfx {

bool ResizeCatmullRom(const unsigned char* in, int iw, int ih, unsigned char* out, int ow, int oh);

void ScaleInto(Picture& dst, IRect r, const Picture& src, Filter f) {
  if (!WellFormed(dst) || !WellFormed(src) || r.Empty()) return;
  IRect vis = Intersect(r, IRect{0, 0, dst.W, dst.H});
  if (vis.Empty()) return;
  if (f == Filter::Nearest) {
    // Each target pixel takes the source pixel under its centre; integer arithmetic keeps
    // whole-factor enlargements and reductions exact.
    std::vector<int> sx(vis.W);
    for (int i = 0; i < vis.W; i++)
      sx[i] = static_cast<int>((2 * int64_t{vis.X - r.X + i} + 1) * src.W / (2 * int64_t{r.W}));
    for (int j = 0; j < vis.H; j++) {
      int sy = static_cast<int>((2 * int64_t{vis.Y - r.Y + j} + 1) * src.H / (2 * int64_t{r.H}));
      const uint8_t* srow = src.Pix.data() + static_cast<size_t>(sy) * src.W * 4;
      uint8_t* d = dst.Pix.data() + (static_cast<size_t>(vis.Y + j) * dst.W + vis.X) * 4;
      for (int i = 0; i < vis.W; i++, d += 4) std::memcpy(d, srow + sx[i] * 4, 4);
    }
    return;
  }
  if (int64_t{r.W} * r.H > (int64_t{1} << 26)) return;  // refuse absurd targets
  std::vector<uint8_t> out(static_cast<size_t>(r.W) * r.H * 4);
  if (!ResizeCatmullRom(src.Pix.data(), src.W, src.H, out.data(), r.W, r.H)) return;
  for (int j = 0; j < vis.H; j++)
    std::memcpy(dst.Pix.data() + (static_cast<size_t>(vis.Y + j) * dst.W + vis.X) * 4,
                out.data() + (static_cast<size_t>(vis.Y - r.Y + j) * r.W + (vis.X - r.X)) * 4,
                static_cast<size_t>(vis.W) * 4);
}

}  // namespace kestrel::gfx
