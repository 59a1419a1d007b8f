// Dedicated loops for draws at whole-pixel positions (icons, nine-slice tiles, glyph pictures),
// the toolkit's most frequent draws. They give the same pixels as the general pixman path
// (for a colour scale: SRC through a component-alpha mask, then OVER; same rounding) without
// building pixman images or a scratch copy per draw.
#include <cmath>

#include "client/gfx/blend.hpp"
#include "client/gfx/internal.hpp"

namespace kestrel::gfx {

void BlitOverRow(uint32_t* dst_row, const uint32_t* src_row, int w) {
  int i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= w; i += 4) {
    __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src_row + i));
    if (AllZero(sp)) continue;
    __m128i* d = reinterpret_cast<__m128i*>(dst_row + i);
    _mm_storeu_si128(d, AllOpaque(sp) ? sp : Over4(sp, _mm_loadu_si128(d)));
  }
#endif
  for (; i < w; i++) {
    uint32_t s = src_row[i];
    if (s >> 24 == 255)
      dst_row[i] = s;
    else if (s != 0)
      dst_row[i] = Over(s, dst_row[i]);
  }
}

namespace {

// Plain source-over: transparent groups are skipped and opaque ones copied.
void BlitOver(uint32_t* dst_row, ptrdiff_t dst_stride, const uint32_t* src_row,
              ptrdiff_t src_stride, int w, int h) {
  for (int y = 0; y < h; y++, src_row += src_stride, dst_row += dst_stride)
    BlitOverRow(dst_row, src_row, w);
}

}  // namespace

void ScaleFactors(const ColorScale& cs, uint32_t m[4]) {
  if (cs.IsIdentity()) {
    m[0] = m[1] = m[2] = m[3] = 255;
    return;
  }
  auto factor = [](float f) -> uint32_t {
    return f <= 0 ? 0 : f >= 1 ? 255 : static_cast<uint32_t>(std::lround(f * 255.0f));
  };
  m[0] = factor(cs.B), m[1] = factor(cs.G), m[2] = factor(cs.R), m[3] = factor(cs.A);
}

void BlitScaled(Image::Impl& dst, IRect box, const Image& src, int tx, int ty,
                const ColorScale& cs) {
  const Image::Impl& s = *src.impl();
  const IRect sv = src.Bounds();
  const uint32_t* src_row = s.Row(sv.Y + box.Y - ty) + sv.X + (box.X - tx);
  uint32_t* dst_row = dst.Row(box.Y) + box.X;
  const ptrdiff_t src_stride = s.Stride(), dst_stride = dst.Stride();
  uint32_t m[4];
  ScaleFactors(cs, m);
  if (m[0] == 255 && m[1] == 255 && m[2] == 255 && m[3] == 255)
    return BlitOver(dst_row, dst_stride, src_row, src_stride, box.W, box.H);
#if defined(__SSE2__)
  const __m128i mv = _mm_setr_epi16(m[0], m[1], m[2], m[3], m[0], m[1], m[2], m[3]);
#endif
  for (int y = 0; y < box.H; y++, src_row += src_stride, dst_row += dst_stride) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= box.W; i += 4) {
      __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src_row + i));
      if (AllZero(sp)) continue;
      __m128i* d = reinterpret_cast<__m128i*>(dst_row + i);
      _mm_storeu_si128(d, ScaledOver4(sp, _mm_loadu_si128(d), mv));
    }
#endif
    for (; i < box.W; i++)
      if (src_row[i] != 0) dst_row[i] = ScaledOver(src_row[i], dst_row[i], m);
  }
}

}  // namespace kestrel::gfx
