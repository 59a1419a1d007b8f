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

// The input the guard held back: Clicked, RightClicked and Wheel at that moment.
struct heldInput {
  bool clicked = false;
  bool right = false;
  double wheel = 0;
};

// A window being built: its place in the order windows began this tick, and its id when it is
// managed. The input guard finds it by these in the previous tick's list.
struct openWindow {
  int order = 0;
  std::string_view id;  // a windowId
};

// A free place found by ClearSpot.
struct Spot {
  double X = 0, Y = 0;
  bool Found = false;
};

struct Frame {
  Frame() = default;
  Frame(Frame&&) = default;
  Frame& operator=(Frame&& o) noexcept;
  // Hands the storage of its lists on to the next frame made on this thread, so that a steady
  // tick reuses it instead of growing new lists.
  ~Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  const ui::Theme* Theme = nullptr;
  Input* In = nullptr;  // points into input, which the frame shares with the tick's caller
  double W = 0, H = 0;
  bool ShowCursor = false;
  double bottomReserve = 0;
  ui::Drag* Drag = nullptr;
  ui::Layout* Layout = nullptr;
  bool asking = false;
  std::vector<Rect> windows;
  std::vector<DrawStep> ops;
  std::vector<DrawStep> top;
  std::vector<Rect> solid;
  Rect tooltip;
  int building = 0;
  int begun = 0;                 // windows begun so far this tick
  std::vector<openWindow> open;  // windows being built, the innermost last
  std::vector<builtRect> ended;  // every window ended this tick, in drawing order
  std::optional<heldInput> held;
  std::shared_ptr<Input> input;
  FrameStore store;  // what the steps show, kept until the frame ends
  // An opaque colour the canvas is filled with before the steps are drawn, for a frame that
  // owns the whole picture. It lets the canvas keep what it drew from tick to tick.
  std::optional<gfx::Color> Backdrop;
  int64_t serial = 0;        // the tick that made the frame
  int64_t comparedWith = 0;  // the serial of the frame CompareWith last looked at
  size_t sameSteps = 0;      // how many first steps of ops equal that frame's

  // Keep copies a text (a followed by b) into the frame's store, for a step to hold as a view.
  std::string_view Keep(std::string_view a, std::string_view b = {}) { return store.Text(a, b); }

  // Begin runs the arrangement's and the drag's start of tick, then the input guard. Only for
  // callers that attach a Layout or a Drag.
  void Begin();
  // Finish runs the drag's and then the arrangement's end of tick; once, before drawing.
  void Finish();

  void Draw(gfx::Image& dst) const;       // ops, then drawTop
  void drawTop(gfx::Image& dst) const;    // top, then the cursor when ShowCursor
  void drawUnder(gfx::Image& dst) const;  // ops only
  void add(DrawStep step) { ops.push_back(std::move(step)); }
  void addTop(DrawStep step) { top.push_back(std::move(step)); }

  // The input guard. covered answers whether a window drawn above the point the tick has
  // reached (the innermost window being built, or the frame between windows) lay under the
  // mouse in the previous tick's drawing order.
  bool covered() const;
  // The same against a given list of the previous tick's windows in drawing order (the
  // Layout's, or the one a Drag keeps when no Layout is attached).
  bool coveredIn(const std::vector<builtRect>& last) const;
  void coverInput();
  // Gives held-back input to a widget that opens above other windows; run the returned action
  // after handling the input.
  std::function<void()> uncover();
  // A window ends: building goes down, the window with this begin order is no longer open.
  void leaveWindow(int order = -1);

  bool OverUI(double x, double y) const;
  std::vector<Rect> Windows() const { return windows; }
  void ReserveBottom(double h);
  Spot ClearSpot(double x, double y, double w, double h) const;
  bool Asking() const { return asking; }
  Rect TooltipRect() const { return tooltip; }
  int Ops() const { return static_cast<int>(ops.size()); }
  // Whether this frame draws exactly what prev draws: the same size, the same steps with equal
  // values in both lists, and the same cursor. False whenever a step cannot be compared.
  bool SameDrawing(const Frame& prev) const;
  // CompareWith answers SameDrawing and records how many first steps of ops are equal to prev's,
  // so that a canvas that kept prev's drawing can start from there.
  bool CompareWith(const Frame& prev);
  double maxWindowH() const;

  // Window begins a window; see window.hpp.
  ui::Window Window(const WindowSpec& spec);
};

// NewFrame starts a tick. in may be null (an empty input is made). Handing the same input
// object to two ticks in a row leaves its WasTyping as it was.
Frame NewFrame(const Theme* theme, std::shared_ptr<Input> in, int w, int h);
// The same for an input the frame is to keep (a new input object every call).
Frame NewFrame(const Theme* theme, Input in, int w, int h);

// A list of steps from the storage of lists that ended (empty when there is none), and the
// giving back of one (emptied): windows record their steps in such lists.
std::vector<DrawStep> takeStepList();
void giveStepList(std::vector<DrawStep>& list);
// The same for lists of numbers (a flexible window's row counts).
std::vector<int> takeIntList();
void giveIntList(std::vector<int>& list);

// The process-wide tick counter: the number of frames made so far.
int64_t currentTick();

// Arrangement and drag hooks run by Begin and Finish, and by windows as they begin and end.
void beginLayout(Frame& f);
void finishLayout(Frame& f);
void updateDrag(Frame& f);
void finishDrag(Frame& f);

}  // namespace kestrel::ui
