// Device events between ticks -> one Devices per tick.
#include "client/app/internal.hpp"

namespace kestrel::app {

void InputTracker::PhysicalDown(Key k) {
  int i = static_cast<int>(k);
  // An OS repeat of a held key returns here. went_down_ stops a release and press within one tick
  // from adding the key to order_ twice.
  if (down_[i]) return;
  down_[i] = true;
  if (!went_down_[i]) {
    went_down_[i] = true;
    order_.push_back(k);
  }
}

void InputTracker::PhysicalUp(Key k) {
  // went_down_ is left set, so a key pressed and released before Next still reports one tick down.
  down_[static_cast<int>(k)] = false;
}

void InputTracker::KeyDown(Key k) {
  PhysicalDown(k);
  // The pair key goes down only when neither side was held before.
  if (auto pair = PairKey(k)) PhysicalDown(*pair);
}

void InputTracker::KeyUp(Key k) {
  PhysicalUp(k);
  if (auto pair = PairKey(k)) {
    bool either = false;
    for (int i = 0; i < KeyCount; ++i) {
      // Looks for the other side of the pair that is still held. The pair stays down until both
      // sides are up.
      if (down_[i] && PairKey(static_cast<Key>(i)) == pair) either = true;
    }
    if (!either) PhysicalUp(*pair);
  }
}

void InputTracker::ButtonDown(int b) {
  if (b < 0 || b >= MouseButtonCount) return;
  // Only an up-to-down change marks a press. A repeated ButtonDown does not mark a second press.
  if (!button_down_[b]) button_went_down_[b] = true;
  button_down_[b] = true;
}

void InputTracker::ButtonUp(int b) {
  if (b < 0 || b >= MouseButtonCount) return;
  if (button_down_[b]) button_went_up_[b] = true;
  button_down_[b] = false;
}

void InputTracker::Text(std::string_view utf8) {
  chars_ += DecodeUTF8(utf8);
}

void InputTracker::ReleaseAll() {
  for (int i = 0; i < KeyCount; ++i) down_[i] = false;
  // Buttons go through ButtonUp so that held ones report a release on the next tick. Keys are
  // cleared directly, and any that did not go down this tick count 0 at Next.
  for (int b = 0; b < MouseButtonCount; ++b) ButtonUp(b);
}

Devices InputTracker::Next() {
  Devices d;
  d.KeysDown = std::move(order_);
  order_.clear();
  for (int i = 0; i < KeyCount; ++i) {
    // A key that went down counts 1, even if it was held before and released in between. A key
    // held since earlier counts one more than before, and any other key counts 0.
    hold_[i] = went_down_[i] ? 1 : down_[i] ? hold_[i] + 1 : 0;
    went_down_[i] = false;
  }
  d.HoldTicks = hold_;
  d.Chars = std::move(chars_);
  chars_.clear();
  d.PointerX = x_;
  d.PointerY = y_;
  d.ButtonDown = button_went_down_;
  d.ButtonHeld = button_down_;
  d.ButtonReleased = button_went_up_;
  button_went_down_ = {};
  button_went_up_ = {};
  d.WheelY = wheel_;
  wheel_ = 0;
  return d;
}

}  // namespace kestrel::app
