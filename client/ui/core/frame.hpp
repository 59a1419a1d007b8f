// Frame: one tick's user interface. Widgets read and take the tick's Input at once and record
// drawing steps; the frame replays them when drawn. It also owns the input guard, which holds
// clicks back from widgets lying under a window built later in the tick.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/gfx/gfx.hpp"
#include "client/ui/core/drawstep.hpp"
#include "client/ui/core/frame_internal.hpp"
#include "client/ui/core/input.hpp"
#include "client/ui/core/layout.hpp"
#include "client/ui/core/store.hpp"
#include "client/ui/theme/theme.hpp"
#include "client/ui/theme/types.hpp"

namespace kestrel::ui {

class Window;
struct WindowSpec;

// Drag: the caller's drag-and-drop state (defined by the drag-and-drop module).
struct Drag;

// A free place found by ClearSpot.
struct Spot {
  double X = 0, Y = 0;
  bool Found = false;
};

class Frame : private detail::frameCore {
 public:
  Frame() = default;
  Frame(Frame&&) = default;
  Frame& operator=(Frame&& o) noexcept;
  // Hands the storage of its lists on to the next frame made on this thread, so that a steady
  // tick reuses it instead of growing new lists.
  ~Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  // What the tick was made with.
  const ui::Theme* Theme() const { return theme; }
  // The tick's input. Widgets take what they use of it (a click taken is cleared), so code
  // built later in the tick sees only what is left.
  Input* In() const { return in; }
  double W() const { return w; }
  double H() const { return h; }
  // The parts attached by NewFrame, or null.
  ui::Drag* Drag() const { return drag; }
  ui::Layout* Layout() const { return layout; }

  // Settings a game may change during the tick.
  bool ShowCursor = false;  // draw the theme's cursor at the pointer, above everything
  // An opaque colour the canvas is filled with before the steps are drawn, for a frame that
  // owns the whole picture. It lets the canvas keep what it drew from tick to tick.
  std::optional<gfx::Color> Backdrop;

  // The frame's store: texts and short arrays kept until the frame ends, for steps to hold as
  // views. Keep copies a text (a followed by b) into it.
  FrameStore& Store() { return store; }
  std::string_view Keep(std::string_view a, std::string_view b = {}) { return store.Text(a, b); }

  // Records a drawing step in the main list, or above every window.
  void add(DrawStep step) { ops.push_back(std::move(step)); }
  void addTop(DrawStep step) { top.push_back(std::move(step)); }

  // Begin runs the arrangement's and the drag's start of tick, then the input guard. Only for
  // callers that attach a Layout or a Drag; NewFrame with FrameParts runs it.
  void Begin();
  // Finish runs the drag's and then the arrangement's end of tick, once before drawing; a
  // second call does nothing. Presenting through a Canvas runs it.
  void Finish();
  // Draws the frame's steps, those above every window and the cursor onto dst.
  void Draw(gfx::Image& dst) const;

  // Keyboard focus (focus.hpp): the text field that owns the keyboard, identified by the
  // address of its caller-kept state (a PromptState), or null. While one does, other widgets
  // and the game see none of the keys it owns. Focus moves it (null lets go); the field shows
  // it from its next build on.
  const void* FocusOwner() const;
  bool KeyboardOwned() const { return FocusOwner() != nullptr; }
  void Focus(const void* field);

  // Whether the point lies on the interface built so far (a window, a slot, a bar), so that a
  // game leaves clicks there alone.
  bool OverUI(double x, double y) const;
  // The rectangles of the windows ended so far.
  const std::vector<Rect>& Windows() const { return windows; }
  // Keeps h logical pixels at the bottom free of windows placed by ClearSpot.
  void ReserveBottom(double h);
  Spot ClearSpot(double x, double y, double w, double h) const;
  // Whether a yes/no question is open this tick.
  bool Asking() const { return asking; }
  Rect TooltipRect() const { return tooltip; }
  int Ops() const { return static_cast<int>(ops.size()); }
  // Whether this frame draws exactly what prev draws: the same size, the same steps with equal
  // values in both lists, and the same cursor. False whenever a step cannot be compared.
  bool SameDrawing(const Frame& prev) const;
  // CompareWith answers SameDrawing and records how many first steps of ops are equal to prev's,
  // so that a canvas that kept prev's drawing can start from there.
  bool CompareWith(const Frame& prev);

  // Window begins a window; see window.hpp.
  ui::Window Window(const WindowSpec& spec);

 private:
  friend detail::frameCore& detail::core(Frame& f);
  friend const detail::frameCore& detail::core(const Frame& f);
};

namespace detail {
inline frameCore& core(Frame& f) {
  return f;
}
inline const frameCore& core(const Frame& f) {
  return f;
}
}  // namespace detail

// NewFrame starts a tick. in may be null (an empty input is made). Handing the same input
// object to two ticks in a row leaves its WasTyping as it was.
Frame NewFrame(const Theme* theme, std::shared_ptr<Input> in, int w, int h);
// The same for an input the frame is to keep (a new input object every call).
Frame NewFrame(const Theme* theme, Input in, int w, int h);

// What a frame may be given that lasts from tick to tick: the window arrangement and the drag
// and drop state.
struct FrameParts {
  ui::Layout* Layout = nullptr;
  ui::Drag* Drag = nullptr;
};
// NewFrame with parts attaches them and runs Begin, so it cannot be forgotten; presenting the
// frame through a Canvas runs Finish.
Frame NewFrame(const Theme* theme, Input in, int w, int h, FrameParts parts);

}  // namespace kestrel::ui
