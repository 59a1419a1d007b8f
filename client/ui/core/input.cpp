/*
 * Builds one tick's Input from the current devices and keeps the bookkeeping that lets each press
 * be taken once. Every press records a raw source bit, a key bit and a source-to-key link. TakeKey
 * walks the links to mark the key's sources used, and TakeSource walks them to consume the
 * source's keys. ReadInput presses the keys that went down, auto-repeats held ones, presses side
 * mouse buttons and queued hint keys, then fills the pointer, button, modifier and wheel fields. A
 * file-level pointer position kept from the previous reading makes MouseMoved depend on the order
 * of ReadInput calls.
 */
#include "client/ui/core/input.hpp"

#include <algorithm>
#include <cmath>

#include "client/ui/theme/unicode.hpp"

namespace kestrel::ui {

namespace {

// Maps a source to its bit in raw and rawUsed. Keys take 0 to KeyCount-1 and mouse button b takes
// KeyCount+b, so if KeyCount were 100, button 3 would be bit 103. Anything out of range gives -1.
int sourceIndex(Source s) {
  if (s.Mouse) {
    if (s.Button < 0 || s.Button >= app::MouseButtonCount) return -1;
    return app::KeyCount + s.Button;
  }
  int k = static_cast<int>(s.Key);
  return k >= 0 && k < app::KeyCount ? k : -1;
}

bool validKey(Key k) {
  int i = static_cast<int>(k);
  return i >= 0 && i < app::KeyCount;
}

// The previous reading's pointer, in screen pixels.
int lastPointerX = 0, lastPointerY = 0;

}  // namespace

// A function-local static, so the queue persists between readings and only PressQueued empties it.
std::vector<Key>& queuedKeys() {
  static std::vector<Key> queue;
  return queue;
}

void QueueKey(Key k) {
  queuedKeys().push_back(k);
}

bool isRepeatKey(Key k) {
  switch (k) {
    case Key::ArrowUp:
    case Key::ArrowDown:
    case Key::ArrowLeft:
    case Key::ArrowRight:
    case Key::Backspace:
    case Key::PageUp:
    case Key::PageDown:
      return true;
    default:
      return false;
  }
}

// Takes the string by value and erases in place, so the caller's text is left untouched.
std::u32string typeable(std::u32string chars) {
  std::erase_if(chars, [](char32_t c) {
    unicode::Category k = unicode::CategoryOf(c);
    return k == unicode::Category::Cc || k == unicode::Category::Cf;
  });
  return chars;
}

// An out-of-range source drops the whole press, so no link holds an invalid source; TakeKey relies
// on that when it indexes rawUsed from links. Invalid keys are skipped one by one, and the source
// stays marked raw even if no key lands.
void Input::pressWith(Source s, const std::vector<Key>& keys) {
  int si = sourceIndex(s);
  if (si < 0) return;
  raw.set(si);
  for (Key k : keys) {
    if (!validKey(k)) continue;
    pressed.set(static_cast<int>(k));
    links.emplace_back(s, k);
  }
}

void Input::PressSource(Source s) {
  pressWith(s, sourceKeys(s));
}

void Input::press(Key k) {
  pressWith(Source::OfKey(k), {k});
}

// Presses every queued key as its own source, then empties the queue so each hint is pressed by
// one reading only.
void Input::PressQueued() {
  auto& q = queuedKeys();
  for (Key k : q) press(k);
  q.clear();
}

bool Input::Pressed(Key k) const {
  if (!validKey(k)) return false;
  int i = static_cast<int>(k);
  return pressed[i] && !consumed[i];
}

// Hides the key from Pressed and TakeKey without touching rawUsed, so the sources behind it can
// still be taken.
void Input::Consume(Key k) {
  if (validKey(k)) consumed.set(static_cast<int>(k));
}

// Uses up every source that pressed k, so a button and a key bound to the same key both stop
// reporting SourcePressed.
bool Input::TakeKey(Key k) {
  if (!Pressed(k)) return false;
  consumed.set(static_cast<int>(k));
  for (auto& [s, key] : links) {
    if (key == k) rawUsed.set(sourceIndex(s));
  }
  return true;
}

// Goes through TakeKey rather than only setting consumed, so the sources behind each visible key
// are used up too.
void Input::ConsumeKeys() {
  for (int i = 0; i < app::KeyCount; i++) {
    if (pressed[i] && !consumed[i]) TakeKey(static_cast<Key>(i));
  }
}

bool Input::SourcePressed(Source s) const {
  int si = sourceIndex(s);
  return si >= 0 && raw[si] && !rawUsed[si];
}

// Consumes every key this source pressed, even a key that another source also pressed; that other
// source itself stays untaken.
bool Input::TakeSource(Source s) {
  if (!SourcePressed(s)) return false;
  rawUsed.set(sourceIndex(s));
  for (auto& [src, key] : links) {
    if (src == s) consumed.set(static_cast<int>(key));
  }
  return true;
}

// Lists every pressed source, taken or not, decoding each bit index back into a key or a button.
std::vector<Source> Input::RawSources() const {
  std::vector<Source> out;
  for (int i = 0; i < sourceCount; i++) {
    if (!raw[i]) continue;
    out.push_back(i < app::KeyCount ? Source::OfKey(static_cast<Key>(i))
                                    : Source::OfButton(i - app::KeyCount));
  }
  return out;
}

bool Input::TakeClick() {
  if (!Clicked || clickUsed) return false;
  clickUsed = true;
  return true;
}

// Hands the typed text to the first caller and leaves it empty for any later one.
std::u32string Input::TakeChars() {
  return std::exchange(chars, {});
}

bool Input::Held(Key k) const {
  return validKey(k) && held[static_cast<int>(k)];
}

void Input::SetHeld(std::initializer_list<Key> keys) {
  for (Key k : keys) {
    if (validKey(k)) held.set(static_cast<int>(k));
  }
}

void Input::SetChars(std::u32string c) {
  chars = std::move(c);
}

// A click also sets MouseDown, so the button counts as held on the tick it went down.
void Input::SetMouse(double x, double y, bool click) {
  MouseX = x;
  MouseY = y;
  MouseMoved = true;
  Clicked = click;
  MouseDown = click;
}

void Input::SetButton(bool down, bool released) {
  MouseDown = down;
  Released = released;
}

void Input::SetRightClick(double x, double y) {
  MouseX = x;
  MouseY = y;
  MouseMoved = true;
  RightClicked = true;
}

Input NewInput(std::initializer_list<Key> keys) {
  Input in;
  for (Key k : keys) in.press(k);
  return in;
}

Input ReadInput(double scale) {
  const app::Devices& d = app::Current();
  Input in = NewInput();
  for (Key k : d.KeysDown) in.PressSource(Source::OfKey(k));
  // HoldTicks counts the ticks a key has been held, and any positive count marks it held. Repeats
  // fire at 16, 20, 24 and so on, and only when the source's keys include a repeat key, so a key
  // remapped to an arrow repeats too.
  for (int i = 0; i < app::KeyCount; i++) {
    int n = d.HoldTicks[i];
    if (n <= 0) continue;
    in.held.set(i);
    if (n >= 16 && n % 4 == 0) {
      Source s = Source::OfKey(static_cast<Key>(i));
      std::vector<Key> keys = sourceKeys(s);
      if (std::any_of(keys.begin(), keys.end(), isRepeatKey)) in.pressWith(s, keys);
    }
  }
  // Only buttons 1, 3 and 4 become sources; buttons 0 and 2 feed Clicked and RightClicked instead.
  for (int b : {1, 3, 4}) {
    if (d.ButtonDown[b]) in.PressSource(Source::OfButton(b));
  }
  // Queued keys are pressed after the devices, each as its own source.
  in.PressQueued();
  in.chars = typeable(d.Chars);

  // Compared with the previous ReadInput call, so reading the same pointer twice reports no
  // movement.
  in.MouseMoved = d.PointerX != lastPointerX || d.PointerY != lastPointerY;
  lastPointerX = d.PointerX;
  lastPointerY = d.PointerY;
  // The pointer in canvas pixels: the canvas is presented enlarged (or reduced) by the scale, so
  // dividing by it finds the canvas pixel under the pointer for every scale above 0.
  double s = scale > 0 && std::isfinite(scale) ? scale : 1.0;
  in.MouseX = d.PointerX / s;
  in.MouseY = d.PointerY / s;

  in.Clicked = d.ButtonDown[0];
  in.MouseDown = d.ButtonHeld[0];
  in.Released = d.ButtonReleased[0];
  in.RightClicked = d.ButtonDown[2];
  // A modifier is down if either side or the generic key has a positive hold count.
  auto heldKey = [&](Key k) { return d.HoldTicks[static_cast<int>(k)] > 0; };
  in.Shift = heldKey(Key::ShiftLeft) || heldKey(Key::ShiftRight) || heldKey(Key::Shift);
  in.Ctrl = heldKey(Key::ControlLeft) || heldKey(Key::ControlRight) || heldKey(Key::Control);
  in.Wheel = d.WheelY;
  return in;
}

}  // namespace kestrel::ui
