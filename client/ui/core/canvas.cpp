#include "client/ui/core/canvas.hpp"

#include <algorithm>
#include <cmath>

#include "client/ui/core/frame.hpp"
#include "client/ui/core/misuse.hpp"

namespace kestrel::ui {

double ScaleFor(int outside_h) {
  double s = std::floor(outside_h / 480.0);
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
  CanvasLayout l;
  if (FixedW > 0 && FixedH > 0) {
    double s = ScaleOverride > 0 ? std::floor(ScaleOverride)
                                 : std::floor(std::min(static_cast<double>(outside_w) / FixedW,
                                                       static_cast<double>(outside_h) / FixedH));
    if (!(s >= 1)) s = 1;
    s = std::min(s, 64.0);
    scale = s;
    l = CanvasLayout{FixedW, FixedH, s,
                     static_cast<int>(std::max(0.0, std::floor((outside_w - FixedW * s) / 2))),
                     static_cast<int>(std::max(0.0, std::floor((outside_h - FixedH * s) / 2)))};
  } else {
    double s = ScaleFor(outside_h);
    if (ScaleOverride > 0) s = ScaleOverride;
    scale = s;
    l = CanvasSize(outside_w, outside_h, s);
  }
  offX = l.X;
  offY = l.Y;
  if (!(img.Valid() && img.Width() == l.W && img.Height() == l.H)) {
    img = gfx::Image();
    // A zero-sized window leaves no canvas; presenting then draws nothing.
    if (auto made = gfx::Image::New(l.W, l.H)) img = *made;
  }
  return l;
}

namespace {
void drawWhole(const Frame& f, gfx::Image& dst) {
  f.Draw(dst);
}
}  // namespace

void Canvas::present(gfx::Image& screen, const Frame* frame,
                     void (*step)(const Frame&, gfx::Image&)) {
  if (!img.Valid() || frame == nullptr) return;
  // A whole frame that was compared with the one before it can start from what the canvas
  // kept. On the screen itself (scale 1) only with a backdrop: the screen's old pixels are not
  // the canvas's to know.
  const bool direct = Scale() == 1;
  const bool keepable =
      step == &drawWhole && detail::core(*frame).comparedWith != 0 && (frame->Backdrop || !direct);
  // At scale 1 the enlarged canvas would be the canvas itself: the steps draw straight onto
  // the screen, cut to the canvas's size, which saves clearing the canvas and copying it over.
  // Blending the steps one by one onto the screen gives the pixels of blending them onto a
  // clear canvas and that onto the screen wherever no translucent pixel lies on another
  // translucent one with nothing opaque below: the pixel-art pictures and the mono text are
  // opaque or clear, so that holds for what the toolkit draws.
  if (offX > 0 || offY > 0) letterbox(screen);
  gfx::Image target =
      direct ? screen.SubImage(gfx::IRect{offX, offY, img.Width(), img.Height()}) : img;
  if (keepable) {
    drawKept(target, *frame);
  } else {
    // The top list alone goes over what was presented before it, not over a backdrop.
    begin(target, *frame, step != &detail::drawTop, !direct);
    step(*frame, target);
  }
  if (direct) return;
  gfx::DrawImageOptions o;
  o.Geo.Scale(Scale(), Scale());
  o.Geo.Translate(offX, offY);
  screen.DrawImage(img, o);
}

void Canvas::letterbox(gfx::Image& screen) const {
  const int w = static_cast<int>(img.Width() * Scale()),
            h = static_cast<int>(img.Height() * Scale());
  const gfx::Color black{0, 0, 0, 255};
  const int sw = screen.Width(), sh = screen.Height();
  for (const gfx::IRect r :
       {gfx::IRect{0, 0, sw, offY}, gfx::IRect{0, offY + h, sw, sh - offY - h},
        gfx::IRect{0, offY, offX, h}, gfx::IRect{offX + w, offY, sw - offX - w, h}}) {
    if (r.W > 0 && r.H > 0) screen.SubImage(r).Fill(black);
  }
}

Input Canvas::ReadInput() const {
  Input in = ui::ReadInput(Scale());
  in.MouseX -= offX / Scale();
  in.MouseY -= offY / Scale();
  return in;
}

void Canvas::begin(gfx::Image& target, const Frame& frame, bool backdrop, bool clear) {
  if (backdrop && frame.Backdrop) {
    target.Fill(*frame.Backdrop);
  } else if (clear) {
    target.Clear();
  }
}

void Canvas::drawKept(gfx::Image& target, const Frame& frame) {
  const std::vector<DrawStep>& ops = detail::core(frame).ops;
  const size_t n = ops.size();
  const bool sameTarget = kept.Valid() && kept.Width() == target.Width() &&
                          kept.Height() == target.Height() && keptScale == Scale();
  // The kept picture serves when it holds first steps of this frame: kept from the frame this
  // one was compared with and no more steps than the two share, or from this very frame.
  const bool usable = sameTarget && keptFrame != 0 &&
                      ((keptFrame == detail::core(frame).comparedWith &&
                        keptSteps <= detail::core(frame).sameSteps) ||
                       (keptFrame == detail::core(frame).serial && keptSteps <= n));
  size_t from = 0, keepAt = n + 1;  // keepAt: keep the picture before this step (n: the end)
  if (usable) {
    target.CopyFrom(kept);
    from = keptSteps;
    // The steps shared with the frame before are likely to stay: keep up to there.
    if (keptFrame == detail::core(frame).comparedWith && detail::core(frame).sameSteps > keptSteps)
      keepAt = detail::core(frame).sameSteps;
  } else {
    begin(target, frame, true, true);
    keepAt = detail::core(frame).sameSteps > 0 ? detail::core(frame).sameSteps : n;
  }
  for (size_t i = from; i < n; i++) {
    if (i == keepAt) keep(target, i);
    ops[i](target);
  }
  if (keepAt == n) keep(target, n);
  keptFrame = detail::core(frame).serial;
  detail::drawTop(frame, target);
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

void Canvas::Present(gfx::Image& screen, Frame* frame) {
  if (frame != nullptr && detail::core(*frame).begunTick) frame->Finish();
  Present(screen, static_cast<const Frame*>(frame));
}

void Canvas::Present(gfx::Image& screen, const Frame* frame) {
  if (frame != nullptr) CheckTick(*frame);
  present(screen, frame, &drawWhole);
}

void Canvas::PresentUnder(gfx::Image& screen, const Frame* frame) {
  present(screen, frame, &detail::drawUnder);
}

void Canvas::PresentOver(gfx::Image& screen, const Frame* frame) {
  present(screen, frame, &detail::drawTop);
}

}  // namespace kestrel::ui
