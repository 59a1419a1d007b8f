// The current tick's devices, and the builders that script them.
#include <algorithm>

#include "client/app/internal.hpp"

namespace kestrel::app {
namespace {

// A function-local static, so Current and SetCurrent share one Devices that is built on first use.
// Current hands out a reference to it, so a reference kept across ticks sees each later
// SetCurrent.
Devices& CurrentStorage() {
  static Devices current;
  return current;
}

bool ValidKey(Key k) {
  return static_cast<int>(k) >= 0 && static_cast<int>(k) < KeyCount;
}
bool ValidButton(int b) {
  return b >= 0 && b < MouseButtonCount;
}

}  // namespace

const Devices& Current() {
  return CurrentStorage();
}
void SetCurrent(const Devices& d) {
  CurrentStorage() = d;
}

Devices& Devices::Press(Key k) {
  // Keys outside 0..KeyCount-1 are ignored rather than indexing HoldTicks out of range. The pair
  // key is appended after its side, so Press(Key::ShiftLeft) gives KeysDown {ShiftLeft, Shift}.
  if (!ValidKey(k)) return *this;
  KeysDown.push_back(k);
  HoldTicks[static_cast<int>(k)] = 1;
  if (auto pair = PairKey(k)) {
    KeysDown.push_back(*pair);
    HoldTicks[static_cast<int>(*pair)] = 1;
  }
  return *this;
}

Devices& Devices::Hold(Key k, int ticks) {
  if (!ValidKey(k)) return *this;
  HoldTicks[static_cast<int>(k)] = ticks;
  if (auto pair = PairKey(k)) HoldTicks[static_cast<int>(*pair)] = ticks;
  return *this;
}

Devices& Devices::Type(std::string_view utf8) {
  Chars += DecodeUTF8(utf8);
  return *this;
}

Devices& Devices::MoveTo(int x, int y) {
  PointerX = x;
  PointerY = y;
  return *this;
}

Devices& Devices::Click(int x, int y, int button) {
  MoveTo(x, y);
  // A button outside 0..MouseButtonCount-1 is ignored, but the pointer still moves.
  if (ValidButton(button)) ButtonDown[button] = ButtonHeld[button] = true;
  return *this;
}

Devices& Devices::Release(int button) {
  if (ValidButton(button)) {
    ButtonReleased[button] = true;
    ButtonHeld[button] = false;
  }
  return *this;
}

Devices& Devices::Scroll(double dy) {
  WheelY += dy;
  return *this;
}

std::u32string DecodeUTF8(std::string_view s) {
  std::u32string out;
  size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3 and
    // 11110xxx gives 4. Continuation bytes (10xxxxxx) and 0xF8..0xFF give 0.
    int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
      ++i;  // a stray continuation byte, an invalid lead byte, or a truncated sequence
      continue;
    }
    // The mask 0x7F >> len keeps the lead byte's payload. For "é" (0xC3 0xA9): 0xC3 & 0x1F = 0x03,
    // then (0x03 << 6) | 0x29 = 0xE9.
    char32_t c = len == 1 ? b : b & (0x7F >> len);
    bool ok = true;
    for (int j = 1; j < len; ++j) {
      auto cb = static_cast<unsigned char>(s[i + j]);
      if ((cb & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (cb & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin rejects overlong forms: 0xC0 0xAF decodes to 0x2F, which is below 0x80. A rejected
    // sequence advances only one byte, so the bytes after it are examined again on their own.
    if (!ok || c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      ++i;
      continue;
    }
    out.push_back(c);
    i += len;
  }
  return out;
}

bool Devices::Still() const {
  // True when every element is zero or false. For HoldTicks this means no key has a nonzero count.
  auto none = [](const auto& a) {
    return std::all_of(a.begin(), a.end(), [](const auto& v) { return !v; });
  };
  return KeysDown.empty() && none(HoldTicks) && Chars.empty() && none(ButtonDown) &&
         none(ButtonHeld) && none(ButtonReleased) && WheelY == 0;
}

}  // namespace kestrel::app
