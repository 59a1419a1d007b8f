// What the toolkit keeps of a frame besides what a game reads: the recorded steps, the windows
// built so far, the input guard's state and the misuse checks' marks. Widgets and the core reach
// it through detail::core(frame); a game has no need to.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "client/ui/core/drawstep.hpp"
#include "client/ui/core/input.hpp"
#include "client/ui/core/layout.hpp"
#include "client/ui/core/store.hpp"
#include "client/ui/theme/theme.hpp"
#include "client/ui/theme/types.hpp"

namespace kestrel::ui {

class Frame;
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

namespace detail {

struct frameCore {
  const ui::Theme* theme = nullptr;
  Input* in = nullptr;  // points into input, which the frame shares with the tick's caller
  double w = 0, h = 0;
  ui::Drag* drag = nullptr;
  ui::Layout* layout = nullptr;
  double bottomReserve = 0;
  bool asking = false;           // a yes/no question is open
  std::vector<Rect> windows;     // the rectangles of the windows ended so far
  std::vector<DrawStep> ops;     // the main drawing list
  std::vector<DrawStep> top;     // drawn above every window: tooltips, open lists
  std::vector<Rect> solid;       // what the pointer is over the interface on
  Rect tooltip;                  // the tooltip shown this tick
  int begun = 0;                 // windows begun so far this tick
  std::vector<openWindow> open;  // windows being built, the innermost last
  std::vector<builtRect> ended;  // every window ended this tick, in drawing order
  std::optional<heldInput> held;
  std::shared_ptr<Input> input;
  FrameStore store;           // what the steps show, kept until the frame ends
  bool begunTick = false;     // Begin ran
  bool finishedTick = false;  // Finish ran
  std::string_view twiceID;   // a managed window id begun twice this tick (kept by the frame)
  int64_t serial = 0;         // the tick that made the frame
  int64_t comparedWith = 0;   // the serial of the frame CompareWith last looked at
  size_t sameSteps = 0;       // how many first steps of ops equal that frame's
};

frameCore& core(Frame& f);
const frameCore& core(const Frame& f);

// The input guard. covered answers whether a window drawn above the point the tick has reached
// (the innermost window being built, or the frame between windows) lay under the mouse in the
// previous tick's drawing order.
bool covered(const Frame& f);
// The same against a given list of the previous tick's windows in drawing order (the Layout's,
// or the one a Drag keeps when no Layout is attached).
bool coveredIn(const Frame& f, const std::vector<builtRect>& last);
void coverInput(Frame& f);
// Gives held-back input to a widget that opens above other windows; run the returned action
// after handling the input.
std::function<void()> uncover(Frame& f);
// A window ends: the window with this begin order is no longer open.
void leaveWindow(Frame& f, int order = -1);

void drawTop(const Frame& f, gfx::Image& dst);    // top, then the cursor when ShowCursor
void drawUnder(const Frame& f, gfx::Image& dst);  // the main list only
// The tallest a window may be on this frame.
double maxWindowH(const Frame& f);

}  // namespace detail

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
