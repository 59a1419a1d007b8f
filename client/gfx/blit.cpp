// A dedicated loop for small colour-scaled blits at whole-pixel positions (tinted icons and
// glyph pictures), the toolkit's most frequent draw. It gives the same pixels as the general
// pixman path (SRC through a component-alpha mask, then OVER: same rounding), without the
// scratch copy. Enlargements and other transforms stay with pixman, whose nearest-scaling fast
// paths already serve the canvas present well.
#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "client/gfx/internal.hpp"

namespace kestrel::gfx {

namespace {

// x * y / 255 rounded, as pixman rounds.
inline uint32_t Mul8(uint32_t x, uint32_t y) {
  uint32_t t = x * y + 128;
  return (t + (t >> 8)) >> 8;
}

// One pixel: scale the premultiplied source per channel, then source-over.
inline uint32_t ScaledOver(uint32_t s, uint32_t d, const uint32_t m[4]) {
  uint32_t sa = Mul8(s >> 24, m[3]);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t c = Mul8((s >> shift) & 0xff, m[shift / 8]) + Mul8((d >> shift) & 0xff, 255 - sa);
    out |= std::min<uint32_t>(c, 255) << shift;
  }
  return out;
}

#if defined(__SSE2__)
inline __m128i Mul255(__m128i a, __m128i b) {
  __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Two pixels widened to 16-bit lanes.
inline __m128i ScaledOver2(__m128i s, __m128i d, __m128i m) {
  const __m128i full = _mm_set1_epi16(255);
  __m128i sc = Mul255(s, m);
  __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sc, 0xff), 0xff);
  return _mm_add_epi16(sc, Mul255(d, _mm_sub_epi16(full, a)));
}
#endif

}  // namespace

void BlitScaled(Image::Impl& dst, IRect box, const Image& src, int tx, int ty,
                const ColorScale& cs) {
  const Image::Impl& s = *src.impl();
  const IRect sv = src.Bounds();
  auto factor = [](float f) -> uint32_t {
    return f <= 0 ? 0 : f >= 1 ? 255 : static_cast<uint32_t>(std::lround(f * 255.0f));
  };
  const uint32_t m[4] = {factor(cs.B), factor(cs.G), factor(cs.R), factor(cs.A)};  // by byte
  const uint32_t* src_row = s.Row(sv.Y + box.Y - ty) + sv.X + (box.X - tx);
  uint32_t* dst_row = dst.Row(box.Y) + box.X;
  const ptrdiff_t src_stride = pixman_image_get_stride(s.img) / 4;
  const ptrdiff_t dst_stride = pixman_image_get_stride(dst.img) / 4;
#if defined(__SSE2__)
  const __m128i mv = _mm_setr_epi16(m[0], m[1], m[2], m[3], m[0], m[1], m[2], m[3]);
  const __m128i zero = _mm_setzero_si128();
#endif
  for (int y = 0; y < box.H; y++, src_row += src_stride, dst_row += dst_stride) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= box.W; i += 4) {
      __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src_row + i));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(sp, zero)) == 0xffff) continue;  // all transparent
      __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst_row + i));
      __m128i lo = ScaledOver2(_mm_unpacklo_epi8(sp, zero), _mm_unpacklo_epi8(dp, zero), mv);
      __m128i hi = ScaledOver2(_mm_unpackhi_epi8(sp, zero), _mm_unpackhi_epi8(dp, zero), mv);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst_row + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < box.W; i++)
      if (src_row[i] != 0) dst_row[i] = ScaledOver(src_row[i], dst_row[i], m);
  }
}

}  // namespace kestrel::gfx
