#include "client/ui/drag.hpp"

#include <cmath>
#include <utility>

#include "client/ui/slots.hpp"
#include "client/ui/window.hpp"

namespace kestrel::ui {

std::optional<DragPayload> Active(const Drag* d) {
  if (d == nullptr) return std::nullopt;
  return d->active;
}

std::optional<DragPayload> Loose(const Drag* d) {
  if (d == nullptr) return std::nullopt;
  return d->loose;
}

void DragSource(Frame& f, Rect r, DragPayload payload) {
  Drag* d = f.Drag;
  if (d == nullptr || d->active) return;
  // A window being moved or resized owns the mouse.
  if (f.Layout != nullptr && f.Layout->op) return;
  const Input& in = *f.In;
  if (!in.Clicked || !r.Contains(in.MouseX, in.MouseY)) return;
  payload.Partial = in.Shift && payload.IDs.size() <= 1;
  d->candidate = std::move(payload);
  d->pressX = in.MouseX;
  d->pressY = in.MouseY;
}

std::optional<DragPayload> dropTarget(Frame& f, const DropAccepts& accepts,
                                      const std::function<void(DrawStep)>& record, Rect r) {
  Drag* d = f.Drag;
  if (d == nullptr || !d->active) return std::nullopt;
  if (!r.Contains(f.In->MouseX, f.In->MouseY)) return std::nullopt;
  // A target under a window drawn above it cannot be seen at the pointer: it neither lights up
  // nor takes the drop, which goes to the visible target built later instead.
  if (f.coveredIn(f.Layout != nullptr ? f.Layout->last : d->lastWindows)) return std::nullopt;
  DragPayload p = *d->active;  // accepts gets a copy: it may not change the drag
  if (!accepts || !accepts(p)) return std::nullopt;
  const Theme* th = f.Theme;
  record([th, r](gfx::Image& dst) {
    if (const NineSlice* s = th->nineSlice("row_highlight")) s->Draw(dst, r);
  });
  if (!f.In->Released) return std::nullopt;
  d->active.reset();
  return p;
}

std::optional<DragPayload> DropTarget(Frame& f, Rect r, const DropAccepts& accepts) {
  return dropTarget(
      f, accepts, [&f](DrawStep s) { f.add(std::move(s)); }, r);
}

std::optional<DragPayload> DropTarget(Window& w, Rect r, const DropAccepts& accepts) {
  return dropTarget(
      *w.f, accepts, [&w](DrawStep s) { w.draw(std::move(s)); }, r);
}

void updateDrag(Frame& f) {
  Drag* d = f.Drag;
  if (d == nullptr) return;
  Input& in = *f.In;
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
  Drag* d = f.Drag;
  if (d == nullptr) return;
  d->lastWindows = f.ended;
  d->loose.reset();
  std::vector<DrawStep> above = std::exchange(d->above, {});
  if (!d->active) return;
  const Input& in = *f.In;
  if (in.Released || !in.MouseDown) {
    // No target took it.
    d->loose = std::move(d->active);
    d->active.reset();
    return;
  }
  const Theme* th = f.Theme;
  if (th == nullptr) return;
  const double s = SlotSize(*th);
  const double x = in.MouseX - s * 0.5, y = in.MouseY - s * 0.5;
  f.addTop([th, icon = d->active->Icon, qty = d->active->Qty, x, y](gfx::Image& dst) {
    drawSlot(dst, *th, icon, qty, "", false, false, x, y);
  });
  for (DrawStep& s : above) f.addTop(std::move(s));
}

}  // namespace kestrel::ui
