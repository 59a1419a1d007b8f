#include "client/ui/core/canvas.hpp"

#include <algorithm>
#include <cmath>

#include "client/ui/core/frame.hpp"

namespace kestrel::ui {

double ScaleFor(int outside_h) {
  double s = std::floor(outside_h / 480.0 * 2) * 0.5;
  return s > 1 ? s : 1;
}

namespace {

// One logical side, raised to whole pixels. A side that is not positive (or a scale that is
// not) gives 0, and a tiny scale cannot overflow: sides past any picture's size are capped.
int logicalSide(int outside, double scale) {
  double v = std::ceil(outside / scale);
  if (!(v > 0)) return 0;
  return static_cast<int>(std::min(v, 1e6));
}

}  // namespace

CanvasLayout CanvasSize(int outside_w, int outside_h, double scale) {
  return CanvasLayout{logicalSide(outside_w, scale), logicalSide(outside_h, scale), scale};
}

CanvasLayout Canvas::Layout(int outside_w, int outside_h) {
  double s = ScaleFor(outside_h);
  if (ScaleOverride > 0) s = ScaleOverride;
  scale = s;
  CanvasLayout l = CanvasSize(outside_w, outside_h, s);
  if (!(img.Valid() && img.Width() == l.W && img.Height() == l.H)) {
    img = gfx::Image();
    // A zero-sized window leaves no canvas; presenting then draws nothing.
    if (auto made = gfx::Image::New(l.W, l.H)) img = *made;
  }
  return l;
}

void Canvas::present(gfx::Image& screen, const Frame* frame,
                     void (Frame::*step)(gfx::Image&) const) {
  if (!img.Valid() || frame == nullptr) return;
  // A whole frame that was compared with the one before it can start from what the canvas
  // kept. On the screen itself (scale 1) only with a backdrop: the screen's old pixels are not
  // the canvas's to know.
  const bool direct = Scale() == 1;
  const bool keepable =
      step == &Frame::Draw && frame->comparedWith != 0 && (frame->Backdrop || !direct);
  // At scale 1 the enlarged canvas would be the canvas itself: the steps draw straight onto
  // the screen, cut to the canvas's size, which saves clearing the canvas and copying it over.
  // Blending the steps one by one onto the screen gives the pixels of blending them onto a
  // clear canvas and that onto the screen wherever no translucent pixel lies on another
  // translucent one with nothing opaque below: the pixel-art pictures and the mono text are
  // opaque or clear, so that holds for what the toolkit draws.
  gfx::Image target = direct ? screen.SubImage(gfx::IRect{0, 0, img.Width(), img.Height()}) : img;
  if (keepable) {
    drawKept(target, *frame);
  } else {
    // The top list alone goes over what was presented before it, not over a backdrop.
    begin(target, *frame, step != &Frame::drawTop, !direct);
    (frame->*step)(target);
  }
  if (direct) return;
  gfx::DrawImageOptions o;
  o.Geo.Scale(Scale(), Scale());
  screen.DrawImage(img, o);
}

void Canvas::begin(gfx::Image& target, const Frame& frame, bool backdrop, bool clear) {
  if (backdrop && frame.Backdrop) {
    target.Fill(*frame.Backdrop);
  } else if (clear) {
    target.Clear();
  }
}

void Canvas::drawKept(gfx::Image& target, const Frame& frame) {
  const std::vector<DrawStep>& ops = frame.ops;
  const size_t n = ops.size();
  const bool sameTarget = kept.Valid() && kept.Width() == target.Width() &&
                          kept.Height() == target.Height() && keptScale == Scale();
  // The kept picture serves when it holds first steps of this frame: kept from the frame this
  // one was compared with and no more steps than the two share, or from this very frame.
  const bool usable = sameTarget && keptFrame != 0 &&
                      ((keptFrame == frame.comparedWith && keptSteps <= frame.sameSteps) ||
                       (keptFrame == frame.serial && keptSteps <= n));
  size_t from = 0, keepAt = n + 1;  // keepAt: keep the picture before this step (n: the end)
  if (usable) {
    target.CopyFrom(kept);
    from = keptSteps;
    // The steps shared with the frame before are likely to stay: keep up to there.
    if (keptFrame == frame.comparedWith && frame.sameSteps > keptSteps) keepAt = frame.sameSteps;
  } else {
    begin(target, frame, true, true);
    keepAt = frame.sameSteps > 0 ? frame.sameSteps : n;
  }
  for (size_t i = from; i < n; i++) {
    if (i == keepAt) keep(target, i);
    ops[i](target);
  }
  if (keepAt == n) keep(target, n);
  keptFrame = frame.serial;
  frame.drawTop(target);
}

void Canvas::keep(const gfx::Image& target, size_t steps) {
  if (!(kept.Valid() && kept.Width() == target.Width() && kept.Height() == target.Height())) {
    kept = gfx::Image();
    auto made = gfx::Image::New(target.Width(), target.Height());
    if (!made) return;
    kept = *made;
  }
  kept.CopyFrom(target);
  keptSteps = steps;
  keptScale = Scale();
}

void Canvas::Present(gfx::Image& screen, const Frame* frame) {
  present(screen, frame, &Frame::Draw);
}

void Canvas::PresentUnder(gfx::Image& screen, const Frame* frame) {
  present(screen, frame, &Frame::drawUnder);
}

void Canvas::PresentOver(gfx::Image& screen, const Frame* frame) {
  present(screen, frame, &Frame::drawTop);
}

}  // namespace kestrel::ui
