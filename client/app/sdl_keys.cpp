// The physical key table. SDL names keys by their US-layout position, as our key set does.
#include "client/app/sdl_keys.hpp"

#include <array>

namespace kestrel::app {
namespace {

// Every physical key the client reads, as pairs of an SDL scancode and a Key. ScancodeTable hands
// the array out as it stands, and KeyForScancode inverts it through a lookup indexed by scancode,
// so order here does not matter. If a scancode were listed twice, the later entry's key would win
// in that lookup. The paired keys (Alt, Control, Shift, Meta) have no entries of their own; only
// their left and right sides appear.
constexpr ScancodeKey kTable[] = {
    {SDL_SCANCODE_A, Key::A},
    {SDL_SCANCODE_B, Key::B},
    {SDL_SCANCODE_C, Key::C},
    {SDL_SCANCODE_D, Key::D},
    {SDL_SCANCODE_E, Key::E},
    {SDL_SCANCODE_F, Key::F},
    {SDL_SCANCODE_G, Key::G},
    {SDL_SCANCODE_H, Key::H},
    {SDL_SCANCODE_I, Key::I},
    {SDL_SCANCODE_J, Key::J},
    {SDL_SCANCODE_K, Key::K},
    {SDL_SCANCODE_L, Key::L},
    {SDL_SCANCODE_M, Key::M},
    {SDL_SCANCODE_N, Key::N},
    {SDL_SCANCODE_O, Key::O},
    {SDL_SCANCODE_P, Key::P},
    {SDL_SCANCODE_Q, Key::Q},
    {SDL_SCANCODE_R, Key::R},
    {SDL_SCANCODE_S, Key::S},
    {SDL_SCANCODE_T, Key::T},
    {SDL_SCANCODE_U, Key::U},
    {SDL_SCANCODE_V, Key::V},
    {SDL_SCANCODE_W, Key::W},
    {SDL_SCANCODE_X, Key::X},
    {SDL_SCANCODE_Y, Key::Y},
    {SDL_SCANCODE_Z, Key::Z},
    {SDL_SCANCODE_LALT, Key::AltLeft},
    {SDL_SCANCODE_RALT, Key::AltRight},
    {SDL_SCANCODE_DOWN, Key::ArrowDown},
    {SDL_SCANCODE_LEFT, Key::ArrowLeft},
    {SDL_SCANCODE_RIGHT, Key::ArrowRight},
    {SDL_SCANCODE_UP, Key::ArrowUp},
    {SDL_SCANCODE_GRAVE, Key::Backquote},
    {SDL_SCANCODE_BACKSLASH, Key::Backslash},
    {SDL_SCANCODE_BACKSPACE, Key::Backspace},
    {SDL_SCANCODE_LEFTBRACKET, Key::BracketLeft},
    {SDL_SCANCODE_RIGHTBRACKET, Key::BracketRight},
    {SDL_SCANCODE_CAPSLOCK, Key::CapsLock},
    {SDL_SCANCODE_COMMA, Key::Comma},
    {SDL_SCANCODE_APPLICATION, Key::ContextMenu},
    {SDL_SCANCODE_LCTRL, Key::ControlLeft},
    {SDL_SCANCODE_RCTRL, Key::ControlRight},
    {SDL_SCANCODE_DELETE, Key::Delete},
    {SDL_SCANCODE_0, Key::Digit0},
    {SDL_SCANCODE_1, Key::Digit1},
    {SDL_SCANCODE_2, Key::Digit2},
    {SDL_SCANCODE_3, Key::Digit3},
    {SDL_SCANCODE_4, Key::Digit4},
    {SDL_SCANCODE_5, Key::Digit5},
    {SDL_SCANCODE_6, Key::Digit6},
    {SDL_SCANCODE_7, Key::Digit7},
    {SDL_SCANCODE_8, Key::Digit8},
    {SDL_SCANCODE_9, Key::Digit9},
    {SDL_SCANCODE_END, Key::End},
    {SDL_SCANCODE_RETURN, Key::Enter},
    {SDL_SCANCODE_EQUALS, Key::Equal},
    {SDL_SCANCODE_ESCAPE, Key::Escape},
    {SDL_SCANCODE_F1, Key::F1},
    {SDL_SCANCODE_F2, Key::F2},
    {SDL_SCANCODE_F3, Key::F3},
    {SDL_SCANCODE_F4, Key::F4},
    {SDL_SCANCODE_F5, Key::F5},
    {SDL_SCANCODE_F6, Key::F6},
    {SDL_SCANCODE_F7, Key::F7},
    {SDL_SCANCODE_F8, Key::F8},
    {SDL_SCANCODE_F9, Key::F9},
    {SDL_SCANCODE_F10, Key::F10},
    {SDL_SCANCODE_F11, Key::F11},
    {SDL_SCANCODE_F12, Key::F12},
    {SDL_SCANCODE_F13, Key::F13},
    {SDL_SCANCODE_F14, Key::F14},
    {SDL_SCANCODE_F15, Key::F15},
    {SDL_SCANCODE_F16, Key::F16},
    {SDL_SCANCODE_F17, Key::F17},
    {SDL_SCANCODE_F18, Key::F18},
    {SDL_SCANCODE_F19, Key::F19},
    {SDL_SCANCODE_F20, Key::F20},
    {SDL_SCANCODE_F21, Key::F21},
    {SDL_SCANCODE_F22, Key::F22},
    {SDL_SCANCODE_F23, Key::F23},
    {SDL_SCANCODE_F24, Key::F24},
    {SDL_SCANCODE_HOME, Key::Home},
    {SDL_SCANCODE_INSERT, Key::Insert},
    {SDL_SCANCODE_NONUSBACKSLASH, Key::IntlBackslash},
    {SDL_SCANCODE_LGUI, Key::MetaLeft},
    {SDL_SCANCODE_RGUI, Key::MetaRight},
    {SDL_SCANCODE_MINUS, Key::Minus},
    {SDL_SCANCODE_NUMLOCKCLEAR, Key::NumLock},
    {SDL_SCANCODE_KP_0, Key::Numpad0},
    {SDL_SCANCODE_KP_1, Key::Numpad1},
    {SDL_SCANCODE_KP_2, Key::Numpad2},
    {SDL_SCANCODE_KP_3, Key::Numpad3},
    {SDL_SCANCODE_KP_4, Key::Numpad4},
    {SDL_SCANCODE_KP_5, Key::Numpad5},
    {SDL_SCANCODE_KP_6, Key::Numpad6},
    {SDL_SCANCODE_KP_7, Key::Numpad7},
    {SDL_SCANCODE_KP_8, Key::Numpad8},
    {SDL_SCANCODE_KP_9, Key::Numpad9},
    {SDL_SCANCODE_KP_PLUS, Key::NumpadAdd},
    {SDL_SCANCODE_KP_PERIOD, Key::NumpadDecimal},
    {SDL_SCANCODE_KP_DIVIDE, Key::NumpadDivide},
    {SDL_SCANCODE_KP_ENTER, Key::NumpadEnter},
    {SDL_SCANCODE_KP_EQUALS, Key::NumpadEqual},
    {SDL_SCANCODE_KP_MULTIPLY, Key::NumpadMultiply},
    {SDL_SCANCODE_KP_MINUS, Key::NumpadSubtract},
    {SDL_SCANCODE_PAGEDOWN, Key::PageDown},
    {SDL_SCANCODE_PAGEUP, Key::PageUp},
    {SDL_SCANCODE_PAUSE, Key::Pause},
    {SDL_SCANCODE_PERIOD, Key::Period},
    {SDL_SCANCODE_PRINTSCREEN, Key::PrintScreen},
    {SDL_SCANCODE_APOSTROPHE, Key::Quote},
    {SDL_SCANCODE_SCROLLLOCK, Key::ScrollLock},
    {SDL_SCANCODE_SEMICOLON, Key::Semicolon},
    {SDL_SCANCODE_LSHIFT, Key::ShiftLeft},
    {SDL_SCANCODE_RSHIFT, Key::ShiftRight},
    {SDL_SCANCODE_SLASH, Key::Slash},
    {SDL_SCANCODE_SPACE, Key::Space},
    {SDL_SCANCODE_TAB, Key::Tab},
};

}  // namespace

// The span views static storage, so it stays valid for the life of the program, and callers see
// exactly the entries of the table.
std::span<const ScancodeKey> ScancodeTable() {
  return kTable;
}

// Turns a scancode from an SDL key event into a Key, or nullopt when the table does not list it.
// The lookup is built on the first call as a function-local static, which C++ initialises once,
// even under concurrent first calls.
std::optional<Key> KeyForScancode(SDL_Scancode sc) {
  // Built once: scancode -> key index + 1 (0 = not ours).
  static const std::array<int, SDL_NUM_SCANCODES> lookup = [] {
    // Value-initialised to zero, so every scancode the table does not list reads as 0, meaning
    // "not ours".
    std::array<int, SDL_NUM_SCANCODES> l{};
    // Stores the key's value plus one. A key whose enum value is 0 is stored as 1, so it stays
    // distinct from an unlisted slot. Each table scancode must be below SDL_NUM_SCANCODES to index
    // the array.
    for (const ScancodeKey& e : kTable) l[e.Scancode] = static_cast<int>(e.K) + 1;
    return l;
  }();
  // The range check comes before indexing, so a negative or too-large scancode gives nullopt
  // instead of reading outside the array.
  if (sc < 0 || sc >= SDL_NUM_SCANCODES || lookup[sc] == 0) return std::nullopt;
  // Undoes the offset of one: a stored 1 yields the key with value 0.
  return static_cast<Key>(lookup[sc] - 1);
}

}  // namespace kestrel::app
