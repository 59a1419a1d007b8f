// Presenting the CPU screen image on an SDL window.
#include "client/app/sdl_present.hpp"

#include <algorithm>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrel::app {

namespace {

// Writes the pixels as seen over black: a premultiplied pixel's own R, G and B, each capped at
// its alpha (as un-premultiplying and premultiplying again would give), with top as the top
// byte. Rows of out are pitch bytes apart.
void OverBlack(const gfx::PixelView& px, void* out, int pitch, uint32_t top) {
  for (int y = 0; y < px.H; y++) {
    const uint32_t* s = px.Pix + static_cast<ptrdiff_t>(y) * px.Stride;
    auto* d =
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out) + static_cast<ptrdiff_t>(y) * pitch);
    int x = 0;
#if defined(__SSE2__)
    const __m128i rgb = _mm_set1_epi32(0x00ffffff), topv = _mm_set1_epi32(static_cast<int>(top));
    for (; x + 4 <= px.W; x += 4) {
      __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
      __m128i a = _mm_srli_epi32(p, 24);
      a = _mm_or_si128(a, _mm_slli_epi32(a, 8));
      a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
      __m128i c = _mm_and_si128(_mm_min_epu8(p, a), rgb);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_or_si128(c, topv));
    }
#endif
    for (; x < px.W; x++) {
      uint32_t p = s[x], a = p >> 24, out_px = top;
      for (int shift = 0; shift < 24; shift += 8)
        out_px |= std::min((p >> shift) & 0xff, a) << shift;
      d[x] = out_px;
    }
  }
}

}  // namespace

Error SdlError(const char* what) {
  return Errorf("sdl: %s: %s", what, SDL_GetError());
}

// Fetches the surface every frame: SDL hands out a new one after the window changes size.
// A surface of the screen's size in (X)RGB8888, as the dummy driver and X11 usually give, is
// written directly; otherwise SDL converts and scales (nearest sampling) an opaque copy.
Error Present(SDL_Window* window, const gfx::Image& screen) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) return SdlError("window surface");
  gfx::PixelView px = screen.Pixels();
  if (px.Empty()) return Error();
  const uint32_t format = surface->format->format;
  if (px.W == surface->w && px.H == surface->h &&
      (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888)) {
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return SdlError("lock surface");
    // RGB888's top byte is unused: it stays 0, as SDL's own conversion leaves it.
    OverBlack(px, surface->pixels, surface->pitch,
              format == SDL_PIXELFORMAT_ARGB8888 ? 0xff000000u : 0);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  } else {
    thread_local std::vector<uint32_t> opaque;
    opaque.resize(static_cast<size_t>(px.W) * px.H);
    OverBlack(px, opaque.data(), px.W * 4, 0xff000000u);
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(opaque.data(), px.W, px.H, 32, px.W * 4,
                                                          SDL_PIXELFORMAT_ARGB8888);
    if (!src) return SdlError("screen surface");
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    int rc = px.W == surface->w && px.H == surface->h
                 ? SDL_BlitSurface(src, nullptr, surface, nullptr)
                 : SDL_BlitScaled(src, nullptr, surface, nullptr);
    SDL_FreeSurface(src);
    if (rc != 0) return SdlError("blit");
  }
  if (SDL_UpdateWindowSurface(window) != 0) return SdlError("update window surface");
  return Error();
}

}  // namespace kestrel::app
