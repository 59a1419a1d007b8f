// Internals shared by the two runners: the current tick's devices, key pairs, and the tracker
// that turns device events into one Devices per tick.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "client/app/app.hpp"

namespace kestrel::app {

// SetCurrent makes d the devices that Current() returns.
void SetCurrent(const Devices& d);

// PairKey is the either-side key of a left or right key (ShiftRight -> Shift), if it has one.
std::optional<Key> PairKey(Key k);

// InputTracker collects device events between ticks and hands out one Devices per tick.
// Hold counts: the tick a key went down counts 1, each later tick it is still held adds 1;
// a key pressed and released between two ticks went down (count 1) on the next tick.
class InputTracker {
 public:
  void KeyDown(Key k);  // repeats of a held key are ignored
  void KeyUp(Key k);
  void ButtonDown(int button);
  void ButtonUp(int button);
  void Text(std::string_view utf8);
  void Wheel(double dy) { wheel_ += dy; }
  void Pointer(int x, int y) { x_ = x, y_ = y; }
  // Forget everything held (the window lost focus without reporting releases).
  void ReleaseAll();

  // Next returns the devices of the tick that starts now and clears the per-tick state.
  Devices Next();

 private:
  void PhysicalDown(Key k);
  void PhysicalUp(Key k);

  std::array<bool, KeyCount> down_{};       // held now
  std::array<bool, KeyCount> went_down_{};  // went down since the last tick
  std::array<int, KeyCount> hold_{};        // hold counts as of the last tick
  std::vector<Key> order_;                  // went-down order since the last tick
  std::array<bool, MouseButtonCount> button_down_{}, button_went_down_{}, button_went_up_{};
  std::u32string chars_;
  double wheel_ = 0;
  int x_ = 0, y_ = 0;
};

}  // namespace kestrel::app
