#include "client/ui/canvas.hpp"

#include <algorithm>
#include <cmath>

#include "client/ui/frame.hpp"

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
  // At scale 1 the enlarged canvas would be the canvas itself: the steps draw straight onto
  // the screen, cut to the canvas's size, which saves clearing the canvas and copying it over.
  // Blending the steps one by one onto the screen gives the pixels of blending them onto a
  // clear canvas and that onto the screen wherever no translucent pixel lies on another
  // translucent one with nothing opaque below: the pixel-art pictures and the mono text are
  // opaque or clear, so that holds for what the toolkit draws.
  if (Scale() == 1) {
    gfx::Image direct = screen.SubImage(gfx::IRect{0, 0, img.Width(), img.Height()});
    (frame->*step)(direct);
    return;
  }
  img.Clear();
  (frame->*step)(img);
  gfx::DrawImageOptions o;
  o.Geo.Scale(Scale(), Scale());
  screen.DrawImage(img, o);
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
