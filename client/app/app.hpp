// The frame loop: a window, a fixed 60-tick update, drawing once per displayed frame, and the
// input devices read once per tick. Two runners: SDL2 for a real window, headless for tests.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "client/gfx/gfx.hpp"
#include "shared/errors/errors.hpp"

namespace kestrel::app {

// The game library's key set, in this order (the numbering is the index).
// clang-format off
enum class Key : int {
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  AltLeft, AltRight, ArrowDown, ArrowLeft, ArrowRight, ArrowUp, Backquote, Backslash, Backspace,
  BracketLeft, BracketRight, CapsLock, Comma, ContextMenu, ControlLeft, ControlRight, Delete,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, End, Enter,
  Equal, Escape, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15, F16, F17, F18,
  F19, F20, F21, F22, F23, F24, Home, Insert, IntlBackslash,
  MetaLeft, MetaRight, Minus, NumLock, Numpad0, Numpad1, Numpad2, Numpad3, Numpad4, Numpad5,
  Numpad6, Numpad7, Numpad8, Numpad9, NumpadAdd, NumpadDecimal, NumpadDivide, NumpadEnter,
  NumpadEqual, NumpadMultiply, NumpadSubtract, PageDown, PageUp, Pause, Period, PrintScreen,
  Quote, ScrollLock, Semicolon, ShiftLeft, ShiftRight, Slash, Space, Tab, Alt, Control, Shift,
  Meta,
};
// clang-format on
constexpr int KeyCount = static_cast<int>(Key::Meta) + 1;  // 122
// KeyName is the key's name as written in the enum ("A", "ArrowDown", "Digit0", ...).
const char* KeyName(Key k);

constexpr int MouseButtonCount = 5;  // 0 left, 1 middle, 2 right, 3 and 4 extra

// Devices: the input of one tick, as the runner read it.
//
// The SDL runner fills it from the events since the previous tick: a key pressed and released
// between two ticks still went down (and has HoldTicks 1) on the next tick; Alt, Control, Shift
// and Meta go down and are held when either side is. The headless runner passes on whatever the
// caller scripted, hold counts included; the builder methods below make scripting short:
//   Devices().Press(Key::Enter)          Devices().Hold(Key::ArrowDown, 16)
//   Devices().Click(10, 20)              Devices().Type("héllo")
struct Devices {
  std::vector<Key> KeysDown;              // went down this tick, in order
  std::array<int, KeyCount> HoldTicks{};  // ticks held; 1 on the tick it went down; 0 = up
  std::u32string Chars;                   // characters typed this tick
  int PointerX = 0, PointerY = 0;         // screen-image pixels (the window's, unless the
                                          // screen is laid out at another size)
  std::array<bool, MouseButtonCount> ButtonDown{};      // went down this tick
  std::array<bool, MouseButtonCount> ButtonHeld{};      // held now
  std::array<bool, MouseButtonCount> ButtonReleased{};  // went up this tick
  double WheelY = 0;               // vertical wheel movement this tick (up > 0)
  int OutsideW = 0, OutsideH = 0;  // the window's size in pixels
  double DeviceScale = 1;          // device pixels per window pixel

  // Press: k went down this tick (appended to KeysDown, HoldTicks 1); a left or right side
  // key presses its pair key too (ShiftLeft also presses Shift).
  Devices& Press(Key k);
  // Hold: k has been held for `ticks` ticks (not added to KeysDown); sides hold their pair key.
  Devices& Hold(Key k, int ticks);
  Devices& Type(std::string_view utf8);  // appends the characters (invalid bytes are skipped)
  Devices& MoveTo(int x, int y);
  // Click: the pointer at (x, y) and the button went down this tick and is held.
  Devices& Click(int x, int y, int button = 0);
  Devices& Release(int button = 0);  // the button went up this tick
  Devices& Scroll(double dy);

  // Still: no key went down or is held, nothing was typed, no button went down, is held or went
  // up, and the wheel did not turn. The pointer's position is not looked at.
  bool Still() const;
};

// DecodeUTF8 turns UTF-8 into code points, skipping invalid or truncated sequences.
std::u32string DecodeUTF8(std::string_view utf8);

// Game: what the loop drives. Update returns an error to end the loop with it.
class Game {
 public:
  virtual ~Game() = default;
  // Given the window's size, returns the screen image's size.
  virtual void Layout(int outside_w, int outside_h, int* screen_w, int* screen_h) = 0;
  virtual Error Update() = 0;  // reads the tick's input through Current()
  virtual void Draw(gfx::Image& screen) = 0;
  // Unchanged: true when the picture the last Update made is the one the last Draw painted
  // (nothing moved, no task reported progress). With still input the SDL runner then neither
  // draws nor presents, and sleeps until the next event or tick.
  virtual bool Unchanged() const { return false; }
  // FillsScreen: Draw replaces every pixel of the screen with an opaque one, so the screen
  // need not be cleared before it.
  virtual bool FillsScreen() const { return false; }
};

struct RunOptions {
  int Width = 640, Height = 480;
  std::string Title;
  int TicksPerSecond = 60;
  // InitialScale, when set, is asked for a whole scale given the display's usable size; the
  // window opens at Width x Height times it.
  std::function<int(int display_w, int display_h)> InitialScale;
  // ResizeInSteps makes the window resizable by whole multiples of Width x Height only: a size
  // the user drags to is brought to the nearest multiple (at least one).
  bool ResizeInSteps = false;
  // IdleRestMs: once the picture has stood still for half a second (still input, Unchanged),
  // the loop rests up to this long between ticks instead of one tick; an event or Wake() ends
  // the rest at once. For games whose picture changes only on input or on news a task brings
  // through Wake(). 0: idle ticks keep the full rate.
  int IdleRestMs = 0;
};

// Wake: a task on another thread has news for the picture (progress, a new phase). A loop
// resting through an idle stretch starts ticking again at once. Safe from any thread, and
// cheap when the loop is not resting.
void Wake();

// StepSize is the whole multiple of (step_w, step_h) nearest to (w, h), at least one step:
// the size a window that resizes in steps is brought to.
void StepSize(int w, int h, int step_w, int step_h, int* out_w, int* out_h);

// Current is the input of the tick being updated (the devices as the runner read them before
// calling Update). Only the loop's thread may read it.
const Devices& Current();

// Headless runner for tests and tools: the caller scripts each tick's devices. The outside
// (window) size is fixed at construction or by Resize; OutsideW/H of scripted devices are
// filled in from it when left 0.
class Headless {
 public:
  Headless(Game& game, int outside_w, int outside_h);
  // Tick sets the devices for one tick (KeysDown/HoldTicks/buttons as given), calls Layout and
  // Update; returns Update's error.
  Error Tick(const Devices& d);
  // Draw calls Layout and Draw onto a transparent screen of the laid-out size and returns it
  // (a null image when the laid-out size is not positive).
  gfx::Image Draw();
  // Screenshot draws the screen and writes it to a PNG file.
  Error Screenshot(const std::string& path);
  // Runs ticks with empty input until Update fails or max_ticks pass; returns the error.
  Error Run(int max_ticks);
  void Resize(int outside_w, int outside_h);
  int Ticks() const { return ticks_; }  // ticks run so far

 private:
  Game& game_;
  int w_, h_;
  int ticks_ = 0;
};

// RunGame opens a window and runs the loop until Update fails (that error is returned) or the
// window is closed (no error). Works with SDL's dummy video driver and under Xvfb. The window
// is resizable only in steps (RunOptions::ResizeInSteps). Errors from SDL itself read "sdl: <what>:
// <SDL's message>".
Error RunGame(Game& game, const RunOptions& opts);

}  // namespace kestrel::app
