// Presenting the CPU screen image on an SDL window's surface.
#pragma once

#include <SDL.h>

#include "client/app/app.hpp"

namespace kestrel::app {

// SdlError is "sdl: <what>: <SDL's last error>".
Error SdlError(const char* what);

// Present copies the screen onto the window surface (converted to its format, scaled with
// nearest sampling when the sizes differ; transparent pixels show black) and shows it.
Error Present(SDL_Window* window, const gfx::Image& screen);

}  // namespace kestrel::app
