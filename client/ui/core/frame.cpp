#include "client/ui/core/frame.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <new>
#include <thread>

#include "client/ui/core/focus.hpp"
#include "client/ui/theme/iconborder.hpp"

namespace kestrel::ui {

namespace {

int64_t tickCounter = 0;
// The last input given to NewFrame. Kept alive so its Typing can be read a tick later.
std::shared_ptr<Input> lastInput;

// Storage of the lists of frames that ended, for the next frames. The toolkit runs on one
// thread: frames of the first thread that makes one share the pool, others simply do not use
// it. The pool is never freed, since frames may end during the program's static destruction.
struct listPool {
  std::vector<std::vector<DrawStep>> steps;
  std::vector<std::vector<Rect>> rects;
  std::vector<std::vector<openWindow>> opens;
  std::vector<std::vector<builtRect>> ended;
  std::vector<std::vector<int>> ints;
};
listPool* pool() {
  static const std::thread::id owner = std::this_thread::get_id();
  static listPool* const p = new listPool;
  return std::this_thread::get_id() == owner ? p : nullptr;
}
// Lists of each kind kept: enough for two frames alive at once and the windows being built.
constexpr size_t kPooled = 16;

template <typename T>
void giveBack(std::vector<std::vector<T>>& to, std::vector<T>& list) {
  if (list.capacity() == 0 || to.size() >= kPooled) return;
  list.clear();
  to.push_back(std::move(list));
}

template <typename T>
void takeFrom(std::vector<std::vector<T>>& from, std::vector<T>& list) {
  if (from.empty()) return;
  list = std::move(from.back());
  from.pop_back();
}

// Calls move(kind, list) for each list of a frame with the pool's lists of its kind: the one
// place that pairs them, for the giving back when a frame ends and the taking when one is made.
template <typename Move>
void eachFrameList(listPool& p, detail::frameCore& f, Move move) {
  move(p.steps, f.ops);
  move(p.steps, f.top);
  move(p.rects, f.windows);
  move(p.rects, f.solid);
  move(p.opens, f.open);
  move(p.ended, f.ended);
}

void recycle(Frame& frame) {
  if (listPool* p = pool()) {
    eachFrameList(*p, detail::core(frame), [](auto& kind, auto& list) { giveBack(kind, list); });
  }
}

}  // namespace

Frame::~Frame() {
  recycle(*this);
}

Frame& Frame::operator=(Frame&& o) noexcept {
  if (this != &o) {
    this->~Frame();  // gives this frame's lists back first
    new (this) Frame(std::move(o));
  }
  return *this;
}

namespace {

// A list of one kind from the pool (empty when it has none), and the giving back of one.
template <typename T>
std::vector<T> takeList(std::vector<std::vector<T>> listPool::*kind) {
  std::vector<T> list;
  if (listPool* p = pool()) takeFrom(p->*kind, list);
  return list;
}

template <typename T>
void giveList(std::vector<std::vector<T>> listPool::*kind, std::vector<T>& list) {
  if (listPool* p = pool()) giveBack(p->*kind, list);
  list.clear();
}

}  // namespace

std::vector<DrawStep> takeStepList() {
  return takeList(&listPool::steps);
}

void giveStepList(std::vector<DrawStep>& list) {
  giveList(&listPool::steps, list);
}

std::vector<int> takeIntList() {
  return takeList(&listPool::ints);
}

void giveIntList(std::vector<int>& list) {
  giveList(&listPool::ints, list);
}

int64_t currentTick() {
  return tickCounter;
}

Frame NewFrame(const Theme* theme, std::shared_ptr<Input> in, int w, int h) {
  if (!in) in = std::make_shared<Input>(NewInput());
  in->tick = ++tickCounter;
  if (lastInput && lastInput != in) in->WasTyping = lastInput->Typing;
  detail::beginFocus(*in);  // reads the last input, still alive, for its Tab
  lastInput = in;
  Frame frame;
  detail::frameCore& f = detail::core(frame);
  if (listPool* p = pool()) {
    eachFrameList(*p, f, [](auto& kind, auto& list) { takeFrom(kind, list); });
  }
  f.theme = theme;
  f.serial = tickCounter;
  f.input = std::move(in);
  f.in = f.input.get();
  f.w = w;
  f.h = h;
  return frame;
}

Frame NewFrame(const Theme* theme, Input in, int w, int h) {
  // Input objects no frame holds any more are used again, so a steady tick makes none. Three
  // cover the frame being replaced, the last input and the new one.
  thread_local std::array<std::shared_ptr<Input>, 3> spare;
  for (std::shared_ptr<Input>& s : spare) {
    if (!s) s = std::make_shared<Input>();
    if (s.use_count() == 1) {
      *s = std::move(in);
      return NewFrame(theme, s, w, h);
    }
  }
  return NewFrame(theme, std::make_shared<Input>(std::move(in)), w, h);
}

// beginLayout and finishLayout live with the arrangement (layout.cpp).
// updateDrag and finishDrag live with drag and drop (drag.cpp).

Frame NewFrame(const Theme* theme, Input in, int w, int h, FrameParts parts) {
  Frame f = NewFrame(theme, std::move(in), w, h);
  detail::core(f).layout = parts.Layout;
  detail::core(f).drag = parts.Drag;
  f.Begin();
  return f;
}

void Frame::Begin() {
  begunTick = true;
  beginLayout(*this);
  updateDrag(*this);
  detail::coverInput(*this);
}

void Frame::Finish() {
  if (finishedTick) return;
  finishedTick = true;
  finishDrag(*this);
  finishLayout(*this);
}

void Frame::Draw(gfx::Image& dst) const {
  detail::drawUnder(*this, dst);
  detail::drawTop(*this, dst);
}

void detail::drawUnder(const Frame& f, gfx::Image& dst) {
  for (const DrawStep& s : core(f).ops) s(dst);
}

void detail::drawTop(const Frame& f, gfx::Image& dst) {
  for (const DrawStep& s : core(f).top) s(dst);
  if (f.ShowCursor && f.Theme() != nullptr)
    drawCursor(dst, *f.Theme(), f.In()->MouseX, f.In()->MouseY);
}

namespace {

// Everything of a frame's drawing but its steps: the size, the theme, the cursor and the
// backdrop.
bool sameSetting(const Frame& a, const Frame& b) {
  if (a.W() != b.W() || a.H() != b.H() || a.Theme() != b.Theme() || a.ShowCursor != b.ShowCursor ||
      a.Backdrop != b.Backdrop)
    return false;
  return !a.ShowCursor || (a.In() != nullptr && b.In() != nullptr &&
                           a.In()->MouseX == b.In()->MouseX && a.In()->MouseY == b.In()->MouseY);
}

}  // namespace

bool Frame::SameDrawing(const Frame& prev) const {
  return sameSetting(*this, prev) && ops == prev.ops && top == prev.top;
}

bool Frame::CompareWith(const Frame& prev) {
  comparedWith = prev.serial;
  sameSteps = 0;
  // The canvas replays steps on the same size and backdrop; the theme is in every step.
  if (w == prev.w && h == prev.h && Backdrop == prev.Backdrop) {
    const size_t n = std::min(ops.size(), prev.ops.size());
    while (sameSteps < n && ops[sameSteps] == prev.ops[sameSteps]) sameSteps++;
  }
  return sameSteps == ops.size() && ops.size() == prev.ops.size() && sameSetting(*this, prev) &&
         top == prev.top;
}

bool detail::covered(const Frame& f) {
  return f.Layout() != nullptr && coveredIn(f, f.Layout()->last);
}

bool detail::coveredIn(const Frame& frame, const std::vector<builtRect>& last) {
  const frameCore& f = core(frame);
  // Windows are drawn in the order they end, and a window begun inside another's building ends
  // (and is drawn) before it. So the guard asks where the current window stood in the previous
  // tick's drawing order, found by its id or, unmanaged, by the order it began in; everything
  // drawn after it there lies above it. Between windows the frame's own widgets are drawn after
  // the windows ended so far.
  size_t above = f.windows.size();
  if (!f.open.empty()) {
    const openWindow& cur = f.open.back();
    above = f.windows.size() + f.open.size();  // a window new this tick
    size_t pos = 0;
    for (const builtRect& b : last) {
      if (b.piece) continue;
      if (cur.id.empty() ? b.id.empty() && b.begun == cur.order : b.id == cur.id) {
        above = pos + 1;
        break;
      }
      pos++;
    }
  }
  size_t pos = 0;
  for (const builtRect& b : last) {
    if (b.piece) continue;
    if (pos >= above && b.rect.Contains(f.in->MouseX, f.in->MouseY)) return true;
    pos++;
  }
  return false;
}

void detail::coverInput(Frame& frame) {
  frameCore& f = core(frame);
  Input* In = f.in;
  std::optional<heldInput>& held = f.held;
  if (covered(frame)) {
    if (held) return;
    held = heldInput{In->Clicked, In->RightClicked, In->Wheel};
    In->Clicked = false;
    In->RightClicked = false;
    In->Wheel = 0;
  } else if (held) {
    In->Clicked = held->clicked;
    In->RightClicked = held->right;
    In->Wheel = held->wheel;
    held.reset();
  }
}

std::function<void()> detail::uncover(Frame& frame) {
  Input* In = core(frame).in;
  std::optional<heldInput>& held = core(frame).held;
  if (!held) return [] {};
  In->Clicked = held->clicked;
  In->RightClicked = held->right;
  In->Wheel = held->wheel;
  held.reset();
  return [&frame] { coverInput(frame); };
}

void detail::leaveWindow(Frame& frame, int order) {
  frameCore& f = core(frame);
  auto it = std::find_if(f.open.rbegin(), f.open.rend(),
                         [order](const openWindow& o) { return order < 0 || o.order == order; });
  if (it != f.open.rend()) f.open.erase(std::next(it).base());
  coverInput(frame);
}

const void* Frame::FocusOwner() const {
  return detail::focusOwner();
}

void Frame::Focus(const void* field) {
  detail::setFocus(field);
}

bool Frame::OverUI(double x, double y) const {
  return std::any_of(solid.begin(), solid.end(), [&](const Rect& r) { return r.Contains(x, y); });
}

void Frame::ReserveBottom(double h) {
  bottomReserve = std::max(bottomReserve, h);
}

Spot Frame::ClearSpot(double x, double y, double sw, double sh) const {
  double m = theme ? theme->Spacing.Margin : 0;
  double g = theme ? theme->Spacing.Gap : 0;
  auto fits = [&](double px, double py) {
    return px >= m && py >= m && px + sw <= w - m && py + sh <= h - bottomReserve - m;
  };
  auto clear = [&](double px, double py) {
    for (const Rect& r : windows) {
      if (px < r.X + r.W && px + sw > r.X && py < r.Y + r.H && py + sh > r.Y) return false;
    }
    return true;
  };
  if (fits(x, y) && clear(x, y)) return {x, y, true};
  for (const Rect& r : windows) {
    const double places[6][2] = {
        {r.X + r.W + g, y},  {r.X - g - sw, y},  {r.X + r.W + g, r.Y},
        {r.X - g - sw, r.Y}, {x, r.Y + r.H + g}, {r.X, r.Y + r.H + g},
    };
    for (auto& p : places) {
      if (fits(p[0], p[1]) && clear(p[0], p[1])) return {p[0], p[1], true};
    }
  }
  return {x, y, false};
}

double detail::maxWindowH(const Frame& f) {
  double m = f.Theme() ? f.Theme()->Spacing.Margin : 0;
  return std::max(60.0, f.H() - 2 * m);
}

}  // namespace kestrel::ui
