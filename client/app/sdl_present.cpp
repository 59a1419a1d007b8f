// Presenting the CPU screen image on an SDL window.
#include "client/app/sdl_present.hpp"

namespace kestrel::app {

Error SdlError(const char* what) {
  return Errorf("sdl: %s: %s", what, SDL_GetError());
}

// Fetches the surface every frame: SDL hands out a new one after the window changes size.
// Copies the screen onto the window surface, converting to its format and scaling with nearest
// sampling when the sizes differ. Transparent pixels show black.
Error Present(SDL_Window* window, const gfx::Image& screen) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) return SdlError("window surface");
  gfx::Picture pic = screen.ToPicture();
  if (pic.Empty()) return Error();
  for (size_t i = 0; i + 3 < pic.Pix.size(); i += 4) {
    unsigned a = pic.Pix[i + 3];
    if (a == 255) continue;
    for (int c = 0; c < 3; ++c)
      pic.Pix[i + c] = static_cast<uint8_t>((pic.Pix[i + c] * a + 127) / 255);
    pic.Pix[i + 3] = 255;
  }
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(pic.Pix.data(), pic.W, pic.H, 32, pic.W * 4,
                                                        SDL_PIXELFORMAT_RGBA32);
  if (!src) return SdlError("screen surface");
  SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
  int rc = pic.W == surface->w && pic.H == surface->h
               ? SDL_BlitSurface(src, nullptr, surface, nullptr)
               : SDL_BlitScaled(src, nullptr, surface, nullptr);
  SDL_FreeSurface(src);
  if (rc != 0) return SdlError("blit");
  if (SDL_UpdateWindowSurface(window) != 0) return SdlError("update window surface");
  return Error();
}

}  // namespace kestrel::app
