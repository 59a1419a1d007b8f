// Enlargements and reductions without turns (the canvas present, stretched nine-slice parts),
// nearest sampling. Each destination pixel takes the source pixel that pixman's fixed-point
// arithmetic picks (the pixel centre through the 16.16 inverse, rounded as pixman rounds, then
// floored less one unit), so the pixels are pixman's, without its per-draw images. Rows whose
// source is wholly transparent are skipped, which makes presenting a sparse canvas cheap.
#include <algorithm>
#include <vector>

#include "client/gfx/blend.hpp"
#include "client/gfx/internal.hpp"

namespace kestrel::gfx {

namespace {

// The source index that destination index d samples along one axis: unit is the matrix
// diagonal entry, offset the translation column (both 16.16).
int64_t SourceIndex(int d, int64_t unit, int64_t offset) {
  // pixman transforms the centre (d + 1/2): the whole part exactly, the half rounded.
  int64_t v = unit * d + offset + ((unit * 0x8000 + 0x8000) >> 16);
  return (v - 1) >> 16;  // floor, with an exact half going down
}

// Fills map with the source index of each destination index in [from, from + n), and narrows
// [*first, *last) to the indices whose sample lies inside [0, size).
void MapAxis(int from, int n, int64_t unit, int64_t offset, int size, std::vector<int>& map,
             int* first, int* last) {
  map.resize(n);
  *first = n, *last = 0;
  for (int i = 0; i < n; i++) {
    int64_t s = SourceIndex(from + i, unit, offset);
    if (s < 0 || s >= size) {
      map[i] = -1;
      continue;
    }
    map[i] = static_cast<int>(s);
    if (*first == n) *first = i;
    *last = i + 1;
  }
}

enum class RowKind { kClear, kOpaque, kMixed };

RowKind Classify(const uint32_t* p, int n) {
  uint32_t any = 0, all = 0xffffffffu;
  int i = 0;
#if defined(__SSE2__)
  __m128i vany = _mm_setzero_si128(), vall = _mm_set1_epi32(-1);
  for (; i + 4 <= n; i += 4) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    vany = _mm_or_si128(vany, v);
    vall = _mm_and_si128(vall, v);
  }
  if (!AllZero(vany)) any = 1;
  if (!AllOpaque(vall)) all = 0;
#endif
  for (; i < n; i++) any |= p[i], all &= p[i];
  if (any == 0) return RowKind::kClear;
  return all >> 24 == 255 ? RowKind::kOpaque : RowKind::kMixed;
}

}  // namespace

void BlitNearest(Image::Impl& dst, IRect box, const Image& src, const pixman_transform_t& t,
                 const ColorScale& cs) {
  const Image::Impl& s = *src.impl();
  const IRect sv = src.Bounds();
  thread_local std::vector<int> xmap, ymap;
  int x0, x1, y0, y1;
  MapAxis(box.X, box.W, t.matrix[0][0], t.matrix[0][2], sv.W, xmap, &x0, &x1);
  MapAxis(box.Y, box.H, t.matrix[1][1], t.matrix[1][2], sv.H, ymap, &y0, &y1);
  if (x0 >= x1 || y0 >= y1) return;
  uint32_t m[4];
  ScaleFactors(cs, m);
  const bool identity = m[0] == 255 && m[1] == 255 && m[2] == 255 && m[3] == 255;
#if defined(__SSE2__)
  const __m128i mv = _mm_setr_epi16(m[0], m[1], m[2], m[3], m[0], m[1], m[2], m[3]);
#endif
  // The source columns used (monotonic, so the first and last bound them).
  const int sx0 = xmap[x0], sx1 = xmap[x1 - 1] + 1;
  const int* cols = xmap.data();
  // Enlarging by exactly 2 across (the canvas at scale 2): destination pixels come in pairs of
  // one source pixel, so source groups are widened with unpacks instead of gathered.
  bool doubled = identity && t.matrix[0][0] == pixman_fixed_1 / 2 && x1 - x0 >= 2;
  const int lead = doubled && cols[x0 + 1] != cols[x0] ? 1 : 0;  // a lone half pair first
  for (int i = x0 + lead; doubled && i < x1; i++)
    doubled = cols[i] == cols[x0 + lead] + (i - x0 - lead) / 2;
  int prev_row = -1;
  RowKind kind = RowKind::kMixed;
  for (int j = y0; j < y1; j++) {
    const int sy = ymap[j];
    const uint32_t* srow = s.Row(sv.Y + sy) + sv.X;
    if (sy != prev_row) kind = Classify(srow + sx0, sx1 - sx0), prev_row = sy;
    if (kind == RowKind::kClear) continue;
    uint32_t* drow = dst.Row(box.Y + j) + box.X;
    int i = x0;
    if (kind == RowKind::kOpaque && identity) {
      // A row sampling the same source row as the one above it is that row again.
      if (j > y0 && ymap[j - 1] == sy) {
        const uint32_t* above = drow - dst.Stride();
        std::copy(above + x0, above + x1, drow + x0);
        continue;
      }
      for (; i < x1; i++) drow[i] = srow[cols[i]];
      continue;
    }
#if defined(__SSE2__)
    if (doubled) {
      for (; i < x0 + lead; i++)
        if (srow[cols[i]] != 0) drow[i] = Over(srow[cols[i]], drow[i]);
      for (; i + 8 <= x1; i += 8) {
        __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(srow + cols[i]));
        if (AllZero(sp)) continue;
        __m128i lo = _mm_unpacklo_epi32(sp, sp), hi = _mm_unpackhi_epi32(sp, sp);
        __m128i* d = reinterpret_cast<__m128i*>(drow + i);
        if (AllOpaque(sp)) {
          _mm_storeu_si128(d, lo);
          _mm_storeu_si128(d + 1, hi);
          continue;
        }
        _mm_storeu_si128(d, Over4(lo, _mm_loadu_si128(d)));
        _mm_storeu_si128(d + 1, Over4(hi, _mm_loadu_si128(d + 1)));
      }
    }
#endif
#if defined(__SSE2__)
    for (; i + 4 <= x1; i += 4) {
      __m128i sp =
          _mm_setr_epi32(static_cast<int>(srow[cols[i]]), static_cast<int>(srow[cols[i + 1]]),
                         static_cast<int>(srow[cols[i + 2]]), static_cast<int>(srow[cols[i + 3]]));
      if (AllZero(sp)) continue;
      __m128i* d = reinterpret_cast<__m128i*>(drow + i);
      if (identity)
        _mm_storeu_si128(d, AllOpaque(sp) ? sp : Over4(sp, _mm_loadu_si128(d)));
      else
        _mm_storeu_si128(d, ScaledOver4(sp, _mm_loadu_si128(d), mv));
    }
#endif
    for (; i < x1; i++) {
      uint32_t p = srow[cols[i]];
      if (p == 0) continue;
      drow[i] = identity ? Over(p, drow[i]) : ScaledOver(p, drow[i], m);
    }
  }
}

}  // namespace kestrel::gfx
