// The headless runner: scripted devices, no window.
#include "client/app/internal.hpp"

namespace kestrel::app {

Headless::Headless(Game& game, int outside_w, int outside_h)
    : game_(game), w_(outside_w), h_(outside_h) {}

void Headless::Resize(int outside_w, int outside_h) {
  w_ = outside_w;
  h_ = outside_h;
}

Error Headless::Tick(const Devices& d) {
  Devices current = d;
  // The outside size is filled in only when both fields are 0. If only one is set, both are passed
  // on as given.
  if (current.OutsideW == 0 && current.OutsideH == 0) {
    current.OutsideW = w_;
    current.OutsideH = h_;
  }
  SetCurrent(current);
  int sw = 0, sh = 0;
  // Layout runs before each Update so the game sees the current outside size. The screen size it
  // returns is not used here.
  game_.Layout(w_, h_, &sw, &sh);
  // A failing tick is still counted, so Run failing on the third tick leaves Ticks() at 3.
  ++ticks_;
  return game_.Update();
}

gfx::Image Headless::Draw() {
  int sw = 0, sh = 0;
  game_.Layout(w_, h_, &sw, &sh);
  auto screen = gfx::Image::New(sw, sh);
  // If gfx::Image::New fails, for example for a 0 x 0 layout, a null image is returned, which
  // Screenshot rejects through Valid().
  if (!screen) return gfx::Image();
  game_.Draw(*screen);
  return *screen;
}

Error Headless::Screenshot(const std::string& path) {
  gfx::Image screen = Draw();
  if (!screen.Valid()) return Errorf("screenshot %s: the screen has no pixels", path.c_str());
  return gfx::WritePNG(path, screen.ToPicture());
}

Error Headless::Run(int max_ticks) {
  for (int i = 0; i < max_ticks; ++i) {
    if (Error err = Tick(Devices())) return err;
  }
  return Error();
}

}  // namespace kestrel::app
