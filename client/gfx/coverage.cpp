// A solid colour blended through 8-bit coverage: glyph lines and vector shapes. The same
// pixels as pixman's OVER with a solid source and an a8 mask, without pixman images per draw.
#include "client/gfx/blend.hpp"
#include "client/gfx/internal.hpp"

namespace kestrel::gfx {

// Blends color, an 0xAARRGGBB pixel, through the coverage bytes laid over r (stride bytes per
// row), clipped to dst's bounds; zero alpha changes nothing.
void BlendCoverage(Image& dst, uint32_t color, const uint8_t* coverage, int stride, IRect r) {
  if (!dst.Valid() || color >> 24 == 0) return;
  IRect box = Intersect(r, dst.Bounds());
  if (box.Empty()) return;
  const Image::Impl& root = *dst.impl();
  // Begins the coverage at the clipped box's offset inside r, so clipping at the left or top skips
  // the matching coverage bytes.
  const uint8_t* cov_row = coverage + static_cast<ptrdiff_t>(box.Y - r.Y) * stride + (box.X - r.X);
  uint32_t* dst_row = root.Row(box.Y) + box.X;
  const bool opaque = color >> 24 == 255;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i c8 = _mm_set1_epi32(static_cast<int>(color));
  const __m128i c16 = _mm_unpacklo_epi8(c8, zero);
#endif
  for (int y = 0; y < box.H; y++, cov_row += stride, dst_row += root.Stride()) {
    int i = 0;
#if defined(__SSE2__)
    // Four pixels at a time: zero coverage in all four skips them, and full coverage with an
    // opaque colour stores the colour outright.
    for (; i + 4 <= box.W; i += 4) {
      uint32_t m4;
      __builtin_memcpy(&m4, cov_row + i, 4);
      if (m4 == 0) continue;
      __m128i* d = reinterpret_cast<__m128i*>(dst_row + i);
      if (m4 == 0xffffffffu && opaque) {
        _mm_storeu_si128(d, c8);
        continue;
      }
      // Each pixel's coverage in its four lanes, two pixels per register.
      __m128i m = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(m4)), zero);
      m = _mm_unpacklo_epi16(m, m);
      __m128i m_lo = _mm_unpacklo_epi32(m, m), m_hi = _mm_unpackhi_epi32(m, m);
      __m128i dp = _mm_loadu_si128(d);
      // Scales the colour by each pixel's coverage and blends it over the destination, two pixels
      // per half; the saturating pack turns the 16-bit lanes back into bytes.
      __m128i lo = Over2(Mul255(c16, m_lo), _mm_unpacklo_epi8(dp, zero));
      __m128i hi = Over2(Mul255(c16, m_hi), _mm_unpackhi_epi8(dp, zero));
      _mm_storeu_si128(d, _mm_packus_epi16(lo, hi));
    }
#endif
    // The pixels left over, or every pixel without SSE2, follow the same rule one at a time.
    for (; i < box.W; i++) {
      uint32_t m = cov_row[i];
      if (m == 0) continue;
      if (m == 255 && opaque) {
        dst_row[i] = color;
        continue;
      }
      const uint32_t f[4] = {m, m, m, m};
      dst_row[i] = ScaledOver(color, dst_row[i], f);
    }
  }
}

// Splits a tightly packed w by h bitmap into horizontal runs of equal coverage, dropping zero
// runs: the row 0 255 255 10 gives (x 1, n 2, 255) and (x 3, n 1, 10).
std::vector<CoverageRun> CoverageRuns(const uint8_t* coverage, int w, int h) {
  std::vector<CoverageRun> runs;
  for (int y = 0; y < h; y++) {
    const uint8_t* row = coverage + static_cast<ptrdiff_t>(y) * w;
    for (int x = 0; x < w;) {
      int end = x + 1;
      while (end < w && row[end] == row[x]) end++;
      if (row[x] != 0)
        runs.push_back(CoverageRun{static_cast<int16_t>(x), static_cast<int16_t>(y),
                                   static_cast<int16_t>(end - x), row[x]});
      x = end;
    }
  }
  return runs;
}

// Draws runs from CoverageRuns with their origin at r's corner, each clipped to r and dst's
// bounds.
void BlendRuns(Image& dst, uint32_t color, const std::vector<CoverageRun>& runs, IRect r) {
  if (!dst.Valid() || color >> 24 == 0) return;
  const IRect box = Intersect(r, dst.Bounds());
  if (box.Empty()) return;
  const Image::Impl& root = *dst.impl();
  const bool opaque = color >> 24 == 255;
  for (const CoverageRun& run : runs) {
    const int y = r.Y + run.y;
    if (y < box.Y || y >= box.Y + box.H) continue;
    // A run wholly outside the box horizontally leaves x1 <= x0, so its loops do nothing.
    const int x0 = std::max(r.X + run.x, box.X), x1 = std::min(r.X + run.x + run.n, box.X + box.W);
    uint32_t* row = root.Row(y);
    if (run.m == 255 && opaque) {
      for (int x = x0; x < x1; x++) row[x] = color;
      continue;
    }
    const uint32_t f[4] = {run.m, run.m, run.m, run.m};
    for (int x = x0; x < x1; x++) row[x] = ScaledOver(color, row[x], f);
  }
}

}  // namespace kestrel::gfx
