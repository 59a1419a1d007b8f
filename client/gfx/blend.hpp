// Source-over arithmetic for the dedicated drawing loops. The rounding is pixman's (x * y / 255
// as (t + (t >> 8)) >> 8 with t = x * y + 128, sums saturating at 255), so these loops give
// exactly the pixels the pixman paths they replace would give.
#pragma once

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrel::gfx {

// x * y / 255, rounded.
inline uint32_t Mul8(uint32_t x, uint32_t y) {
  uint32_t t = x * y + 128;
  return (t + (t >> 8)) >> 8;
}

// One pixel: s scaled per channel by m (factors in byte order B, G, R, A), then over d.
inline uint32_t ScaledOver(uint32_t s, uint32_t d, const uint32_t m[4]) {
  uint32_t sa = Mul8(s >> 24, m[3]);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t c = Mul8((s >> shift) & 0xff, m[shift / 8]) + Mul8((d >> shift) & 0xff, 255 - sa);
    out |= std::min<uint32_t>(c, 255) << shift;
  }
  return out;
}

// One pixel: s over d.
inline uint32_t Over(uint32_t s, uint32_t d) {
  uint32_t ia = 255 - (s >> 24);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t c = ((s >> shift) & 0xff) + Mul8((d >> shift) & 0xff, ia);
    out |= std::min<uint32_t>(c, 255) << shift;
  }
  return out;
}

#if defined(__SSE2__)
// Lane-wise a * b / 255 on 16-bit lanes holding bytes.
inline __m128i Mul255(__m128i a, __m128i b) {
  __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Each pixel's alpha copied to its four lanes (two pixels widened to 16-bit lanes).
inline __m128i AlphaLanes(__m128i p) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p, 0xff), 0xff);
}

// Two widened pixels: s over d (the saturation happens when packing back to bytes).
inline __m128i Over2(__m128i s, __m128i d) {
  return _mm_add_epi16(s, Mul255(d, _mm_sub_epi16(_mm_set1_epi16(255), AlphaLanes(s))));
}

// Four pixels: s over d.
inline __m128i Over4(__m128i s, __m128i d) {
  const __m128i zero = _mm_setzero_si128();
  __m128i lo = Over2(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
  __m128i hi = Over2(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
  return _mm_packus_epi16(lo, hi);
}

// Four pixels: s scaled by m (factors widened for two pixels), then over d.
inline __m128i ScaledOver4(__m128i s, __m128i d, __m128i m) {
  const __m128i zero = _mm_setzero_si128();
  __m128i lo = Over2(Mul255(_mm_unpacklo_epi8(s, zero), m), _mm_unpacklo_epi8(d, zero));
  __m128i hi = Over2(Mul255(_mm_unpackhi_epi8(s, zero), m), _mm_unpackhi_epi8(d, zero));
  return _mm_packus_epi16(lo, hi);
}

inline bool AllZero(__m128i p) {
  return _mm_movemask_epi8(_mm_cmpeq_epi8(p, _mm_setzero_si128())) == 0xffff;
}

inline bool AllOpaque(__m128i p) {
  const __m128i ones = _mm_set1_epi32(-1);
  return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(p, _mm_set1_epi32(0x00ffffff)), ones)) ==
         0xffff;
}
#endif

}  // namespace kestrel::gfx
