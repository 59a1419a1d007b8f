#include "client/ui/canvas.hpp"

#include <cmath>

#include "client/ui/frame.hpp"

namespace kestrel::ui {

double ScaleFor(int outside_h) {
  double s = std::floor(outside_h / 480.0 * 2) * 0.5;
  return s > 1 ? s : 1;
}

CanvasLayout CanvasSize(int outside_w, int outside_h, double scale) {
  return CanvasLayout{static_cast<int>(std::ceil(outside_w / scale)),
                      static_cast<int>(std::ceil(outside_h / scale)), scale};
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
