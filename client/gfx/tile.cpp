// Repeating one piece of a picture over a rectangle in a single pass (tiled nine-slice parts).
// Each distinct source row is laid out once across the drawn width; every destination row is
// then one source-over run of that prepared row, so a strip of 2-pixel tiles costs what a
// plain blit of its area costs.
#include <algorithm>
#include <vector>

#include "client/gfx/internal.hpp"

namespace kestrel::gfx {

namespace {

// The remainder of a by n in [0, n), for any sign of a.
int Mod(int64_t a, int n) {
  int64_t m = a % n;
  return static_cast<int>(m < 0 ? m + n : m);
}

}  // namespace

void Image::DrawTiled(const Image& src, IRect piece, IRect target) {
  if (!impl_ || view_.Empty() || !src.impl_) return;
  // The piece in the source's root coordinates, kept inside its view.
  const IRect sv = src.Bounds();
  piece = Intersect(IRect{sv.X + piece.X, sv.Y + piece.Y, piece.W, piece.H}, sv);
  if (piece.Empty() || target.Empty()) return;
  const IRect box = Intersect(target, view_);
  if (box.Empty()) return;
  const int tw = piece.W, th = piece.H;
  const Image::Impl& s = *src.impl_;
  const int x0 = Mod(int64_t{box.X} - target.X, tw);  // tile column of the box's left edge

  // One prepared row per source row that the box shows, each box.W wide.
  thread_local std::vector<uint32_t> rows;
  const int distinct = std::min(th, box.H);
  rows.resize(static_cast<size_t>(distinct) * box.W);
  const int y0 = Mod(int64_t{box.Y} - target.Y, th);
  for (int k = 0; k < distinct; k++) {
    const uint32_t* from = s.Row(piece.Y + (y0 + k) % th) + piece.X;
    uint32_t* to = rows.data() + static_cast<size_t>(k) * box.W;
    int x = 0, sx = x0;
    while (x < box.W) {
      int n = std::min(tw - sx, box.W - x);
      std::copy(from + sx, from + sx + n, to + x);
      x += n;
      sx = 0;
    }
  }
  // Opaque prepared rows (a panel's centre, most often) are copied, clear ones skipped.
  thread_local std::vector<uint8_t> kind;  // 0 clear, 1 opaque, 2 mixed
  kind.resize(distinct);
  for (int k = 0; k < distinct; k++) {
    const uint32_t* r = rows.data() + static_cast<size_t>(k) * box.W;
    uint32_t any = 0, all = 0xffffffffu;
    for (int x = 0; x < box.W; x++) any |= r[x], all &= r[x];
    kind[k] = any == 0 ? 0 : all >> 24 == 255 ? 1 : 2;
  }
  for (int y = 0; y < box.H; y++) {
    const int k = y % th % distinct;
    const uint32_t* from = rows.data() + static_cast<size_t>(k) * box.W;
    uint32_t* to = impl_->Row(box.Y + y) + box.X;
    if (kind[k] == 1) {
      std::copy(from, from + box.W, to);
    } else if (kind[k] == 2) {
      BlitOverRow(to, from, box.W);
    }
  }
}

}  // namespace kestrel::gfx
