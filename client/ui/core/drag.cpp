#include "client/ui/core/drag.hpp"

#include <cmath>
#include <utility>

#include "client/ui/core/window.hpp"
#include "client/ui/theme/slotpicture.hpp"

namespace kestrel::ui {

std::optional<DragPayload> Active(const Drag* d) {
  if (d == nullptr) return std::nullopt;
  return d->active;
}

std::optional<DragPayload> Loose(const Drag* d) {
  if (d == nullptr) return std::nullopt;
  return d->loose;
}

namespace {

// The dragged item under the pointer; icon is kept by the frame.
struct DraggedStep {
  const Theme* th;
  std::string_view icon;
  int qty;
  double x, y;
  void operator()(gfx::Image& dst) const { drawSlot(dst, *th, icon, qty, "", false, false, x, y); }
  bool operator==(const DraggedStep&) const = default;
};

}  // namespace

bool dragMayStart(const Frame& f, Rect r) {
  const Drag* d = f.Drag();
  if (d == nullptr || d->active) return false;
  // A window being moved or resized owns the mouse.
  if (f.Layout() != nullptr && f.Layout()->op) return false;
  const Input& in = *f.In();
  return in.Clicked && r.Contains(in.MouseX, in.MouseY);
}

void DragSource(Frame& f, Rect r, DragPayload payload) {
  if (!Usable(r) || !dragMayStart(f, r)) return;
  Drag* d = f.Drag();
  const Input& in = *f.In();
  payload.Partial = in.Shift && payload.IDs.size() <= 1;
  d->candidate = std::move(payload);
  d->pressX = in.MouseX;
  d->pressY = in.MouseY;
}

std::optional<DragPayload> dropTarget(Frame& f, const DropAccepts& accepts,
                                      const std::function<void(DrawStep)>& record, Rect r) {
  Drag* d = f.Drag();
  if (d == nullptr || !d->active || !Usable(r)) return std::nullopt;
  if (!r.Contains(f.In()->MouseX, f.In()->MouseY)) return std::nullopt;
  // A target under a window drawn above it cannot be seen at the pointer: it neither lights up
  // nor takes the drop, which goes to the visible target built later instead.
  if (detail::coveredIn(f, f.Layout() != nullptr ? f.Layout()->last : d->lastWindows))
    return std::nullopt;
  // accepts reads the payload in place (it cannot change it); a copy is made only for a drop.
  if (!accepts || !accepts(std::as_const(*d->active))) return std::nullopt;
  if (!d->active) return std::nullopt;  // accepts ended the drag
  // Lit: it accepts what is dragged over it.
  record(SliceStep{f.Theme(), "row_highlight", r});
  if (!f.In()->Released) return std::nullopt;
  std::optional<DragPayload> dropped = std::move(d->active);
  d->active.reset();
  return dropped;
}

std::optional<DragPayload> DropTarget(Frame& f, Rect r, const DropAccepts& accepts) {
  return dropTarget(
      f, accepts, [&f](DrawStep s) { f.add(std::move(s)); }, r);
}

std::optional<DragPayload> DropTarget(Window& w, Rect r, const DropAccepts& accepts) {
  return dropTarget(
      *detail::wcore(w).f, accepts, [&w](DrawStep s) { w.draw(std::move(s)); }, r);
}

void updateDrag(Frame& f) {
  Drag* d = f.Drag();
  if (d == nullptr) return;
  Input& in = *f.In();
  d->above.clear();  // from a frame that was never finished
  if (!d->active && d->candidate) {
    if (!in.MouseDown) {
      d->candidate.reset();  // released before moving far: it was an ordinary click
    } else if (std::hypot(in.MouseX - d->pressX, in.MouseY - d->pressY) >= dragThreshold) {
      d->active = std::move(d->candidate);
      d->candidate.reset();
    }
  }
  if (d->active && in.TakeKey(Key::Escape)) d->active.reset();
}

void finishDrag(Frame& f) {
  Drag* d = f.Drag();
  if (d == nullptr) return;
  d->lastWindows = detail::core(f).ended;
  d->loose.reset();
  const Input& in = *f.In();
  const Theme* th = f.Theme();
  if (d->active && (in.Released || !in.MouseDown)) {
    // No target took it.
    d->loose = std::move(d->active);
    d->active.reset();
  } else if (d->active && th != nullptr) {
    const double s = SlotSize(*th);
    const double x = in.MouseX - s * 0.5, y = in.MouseY - s * 0.5;
    f.addTop(DraggedStep{th, f.Keep(d->active->Icon), d->active->Qty, x, y});
    for (DrawStep& step : d->above) f.addTop(std::move(step));
  }
  // The marks were handed to the frame or are dropped; the list keeps its storage.
  d->above.clear();
}

}  // namespace kestrel::ui
