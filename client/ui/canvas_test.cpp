/*
 * Checks the canvas of canvas.cpp: Layout picks a half-step scale from the window height and the
 * logical size from that scale, the picture is made again only when its size changes, and
 * presenting enlarges the main and top drawing lists separately.
 */
#include "client/ui/canvas.hpp"

#include <gtest/gtest.h>

#include "client/ui/frame.hpp"

namespace kestrel::ui {
namespace {

TEST(Canvas, SizesAndScales) {
  struct Case {
    int w, h;
    double override;
    // W and H are the outside size divided by the scale, rounded up: 1280/1.5 = 853.3 gives 854.
    CanvasLayout want;
  } cases[] = {
      {520, 260, 0, {520, 260, 1}}, {1280, 720, 0, {854, 480, 1.5}}, {1920, 1080, 0, {960, 540, 2}},
      {900, 479, 0, {900, 479, 1}}, {900, 480, 0, {900, 480, 1}},    {900, 300, 3, {300, 100, 3}},
      {520, 260, 1, {520, 260, 1}},
  };
  for (auto& c : cases) {
    Canvas cv;
    cv.ScaleOverride = c.override;
    EXPECT_EQ(cv.Layout(c.w, c.h), c.want) << c.w << "x" << c.h;
    EXPECT_EQ(cv.img.Width(), c.want.W);
    EXPECT_EQ(cv.img.Height(), c.want.H);
  }
  // 720/480*2 = 3 half steps, so 1.5; 1080 gives 4.5, floored to 4, so 2.
  EXPECT_EQ(ScaleFor(720), 1.5);

  // No window, or a scale so small that the canvas could be no picture: nothing to draw on.
  Canvas none;
  EXPECT_EQ(none.Layout(0, 0), (CanvasLayout{0, 0, 1}));
  EXPECT_FALSE(none.img.Valid());
  Canvas tiny;
  tiny.ScaleOverride = 1e-300;
  // 520/1e-300 is capped at 1e6 logical pixels, a size Image::New does not make.
  EXPECT_GT(tiny.Layout(520, 260).W, 32768);
  EXPECT_FALSE(tiny.img.Valid());
  EXPECT_EQ(CanvasSize(1280, 720, 1.5), (CanvasLayout{854, 480, 1.5}));
}

TEST(Canvas, KeepsItsPictureAndPresentsScaled) {
  Canvas cv;
  EXPECT_EQ(cv.Scale(), 1);
  auto screen = *gfx::Image::New(40, 20);
  Frame f = NewFrame(nullptr, nullptr, 20, 10);
  f.add([](gfx::Image& dst) { gfx::FillRect(dst, 1, 1, 2, 2, {255, 0, 0, 255}, false); });
  f.addTop([](gfx::Image& dst) { gfx::FillRect(dst, 5, 1, 1, 1, {0, 0, 255, 255}, false); });
  cv.Present(screen, &f);  // before any layout: nothing
  EXPECT_EQ(screen.At(2, 2).A, 0);

  cv.ScaleOverride = 2;
  cv.Layout(40, 20);
  gfx::Image first = cv.img;
  cv.Layout(40, 20);
  // The same size keeps the picture already made rather than making another.
  EXPECT_EQ(cv.img.impl(), first.impl());

  cv.PresentUnder(screen, &f);
  EXPECT_EQ(screen.At(2, 2), (gfx::Color{255, 0, 0, 255}));
  // At scale 2, logical pixels 1..2 cover screen pixels 2..5, so 5 is red and 6 stays clear.
  EXPECT_EQ(screen.At(5, 5), (gfx::Color{255, 0, 0, 255}));
  EXPECT_EQ(screen.At(6, 6).A, 0);
  // The top list's blue pixel at logical (5,1) is left out by PresentUnder.
  EXPECT_EQ(screen.At(10, 2).A, 0);
  cv.PresentOver(screen, &f);
  EXPECT_EQ(screen.At(11, 3), (gfx::Color{0, 0, 255, 255}));
  cv.Present(screen, nullptr);  // no frame: nothing
}

}  // namespace
}  // namespace kestrel::ui
