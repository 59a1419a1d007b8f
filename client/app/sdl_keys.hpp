// Physical keys: SDL scancodes to our key set.
#pragma once

#include <SDL.h>

#include <optional>
#include <span>

#include "client/app/app.hpp"

namespace kestrel::app {

struct ScancodeKey {
  SDL_Scancode Scancode;
  Key K;
};

// Every scancode we read; each maps to a distinct key. The pair keys (Alt, Control, Shift,
// Meta) have no scancode of their own: they follow either side.
std::span<const ScancodeKey> ScancodeTable();
std::optional<Key> KeyForScancode(SDL_Scancode sc);

}  // namespace kestrel::app
