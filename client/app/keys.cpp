// Key names and the left/right pairs.
#include "client/app/internal.hpp"

namespace kestrel::app {
namespace {

// Indexed by Key's numeric value, so the names must follow the enum's order exactly. Giving fewer
// than KeyCount initializers would leave null pointers at the end of the array.
constexpr const char* kKeyNames[KeyCount] = {
    "A",
    "B",
    "C",
    "D",
    "E",
    "F",
    "G",
    "H",
    "I",
    "J",
    "K",
    "L",
    "M",
    "N",
    "O",
    "P",
    "Q",
    "R",
    "S",
    "T",
    "U",
    "V",
    "W",
    "X",
    "Y",
    "Z",
    "AltLeft",
    "AltRight",
    "ArrowDown",
    "ArrowLeft",
    "ArrowRight",
    "ArrowUp",
    "Backquote",
    "Backslash",
    "Backspace",
    "BracketLeft",
    "BracketRight",
    "CapsLock",
    "Comma",
    "ContextMenu",
    "ControlLeft",
    "ControlRight",
    "Delete",
    "Digit0",
    "Digit1",
    "Digit2",
    "Digit3",
    "Digit4",
    "Digit5",
    "Digit6",
    "Digit7",
    "Digit8",
    "Digit9",
    "End",
    "Enter",
    "Equal",
    "Escape",
    "F1",
    "F2",
    "F3",
    "F4",
    "F5",
    "F6",
    "F7",
    "F8",
    "F9",
    "F10",
    "F11",
    "F12",
    "F13",
    "F14",
    "F15",
    "F16",
    "F17",
    "F18",
    "F19",
    "F20",
    "F21",
    "F22",
    "F23",
    "F24",
    "Home",
    "Insert",
    "IntlBackslash",
    "MetaLeft",
    "MetaRight",
    "Minus",
    "NumLock",
    "Numpad0",
    "Numpad1",
    "Numpad2",
    "Numpad3",
    "Numpad4",
    "Numpad5",
    "Numpad6",
    "Numpad7",
    "Numpad8",
    "Numpad9",
    "NumpadAdd",
    "NumpadDecimal",
    "NumpadDivide",
    "NumpadEnter",
    "NumpadEqual",
    "NumpadMultiply",
    "NumpadSubtract",
    "PageDown",
    "PageUp",
    "Pause",
    "Period",
    "PrintScreen",
    "Quote",
    "ScrollLock",
    "Semicolon",
    "ShiftLeft",
    "ShiftRight",
    "Slash",
    "Space",
    "Tab",
    "Alt",
    "Control",
    "Shift",
    "Meta",
};

}  // namespace

const char* KeyName(Key k) {
  int i = static_cast<int>(k);
  // Out-of-range values give "" rather than a null pointer. For example,
  // KeyName(static_cast<Key>(KeyCount)) returns "".
  return i >= 0 && i < KeyCount ? kKeyNames[i] : "";
}

// Only the eight side keys have a pair. Alt, Control, Shift and Meta have none themselves, so
// InputTracker::KeyDown and KeyUp stop after one step.
std::optional<Key> PairKey(Key k) {
  switch (k) {
    case Key::AltLeft:
    case Key::AltRight:
      return Key::Alt;
    case Key::ControlLeft:
    case Key::ControlRight:
      return Key::Control;
    case Key::ShiftLeft:
    case Key::ShiftRight:
      return Key::Shift;
    case Key::MetaLeft:
    case Key::MetaRight:
      return Key::Meta;
    // Every other key has no pair, including the pair keys themselves.
    default:
      return std::nullopt;
  }
}

}  // namespace kestrel::app
