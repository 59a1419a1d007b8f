// One tick's input snapshot. Widgets ask whether a key or a raw source was pressed and take it,
// so one press is handled by one widget only: taking a key uses up the sources that pressed it,
// and taking a source uses up its keys.
#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "client/app/app.hpp"
#include "client/ui/core/remap.hpp"

namespace kestrel::ui {

constexpr int sourceCount = app::KeyCount + app::MouseButtonCount;

struct Input {
  double MouseX = 0, MouseY = 0;
  bool MouseMoved = false;
  bool Clicked = false;  // left button went down this tick
  bool MouseDown = false;
  bool Released = false;
  bool RightClicked = false;
  bool Shift = false, Ctrl = false;
  double Wheel = 0;
  bool Typing = false;     // set during the tick by a focused text field
  bool WasTyping = false;  // Typing of the previous tick's input, set by NewFrame

  void PressSource(Source s);
  void PressQueued();
  bool Pressed(Key k) const;
  void Consume(Key k);
  void ConsumeKeys();
  bool TakeKey(Key k);
  bool TakeSource(Source s);
  bool SourcePressed(Source s) const;
  std::vector<Source> RawSources() const;
  bool TakeClick();
  std::u32string TakeChars();
  bool Held(Key k) const;
  bool ClickUsed() const { return clickUsed; }
  int64_t Tick() const { return tick; }

  // Setters for input built by program (replays, scripted input, tests).
  void SetHeld(std::initializer_list<Key> keys);
  void SetChars(std::u32string c);
  void SetMouse(double x, double y, bool click);
  void SetButton(bool down, bool released);
  void SetRightClick(double x, double y);

  // press presses a key as its own source, without remapping (NewInput and the hint queue).
  void press(Key k);
  void pressWith(Source s, const std::vector<Key>& keys);

  std::bitset<app::KeyCount> pressed, consumed, held;
  std::bitset<sourceCount> raw, rawUsed;
  // The `to` and `from` relation in one list: each entry is one key pressed by one source, in
  // the order pressed. Ticks press a handful of keys, so a scan beats two maps.
  std::vector<std::pair<Source, Key>> links;
  std::u32string chars;
  bool clickUsed = false;
  int64_t tick = 0;
};

// NewInput makes an input in which each key is pressed as its own key source.
Input NewInput(std::initializer_list<Key> keys = {});

// ReadInput reads this tick's devices (app::Current()); scale is the canvas scale.
Input ReadInput(double scale);

// QueueKey queues a key to be pressed by the next reading (key hints clicked this tick).
void QueueKey(Key k);
std::vector<Key>& queuedKeys();

// typeable drops control and format characters from typed text.
std::u32string typeable(std::u32string chars);

// isRepeatKey: the keys that repeat while held.
bool isRepeatKey(Key k);

}  // namespace kestrel::ui
