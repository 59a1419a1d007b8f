#include "client/ui/core/canvas.hpp"

#include <gtest/gtest.h>

#include "client/ui/core/frame.hpp"
#include "client/ui/theme/testtheme.hpp"

namespace kestrel::ui {
namespace {

TEST(Canvas, SizesAndScales) {
  struct Case {
    int w, h;
    double override;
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
  EXPECT_EQ(ScaleFor(720), 1.5);

  // No window, or a scale so small that the canvas could be no picture: nothing to draw on.
  Canvas none;
  EXPECT_EQ(none.Layout(0, 0), (CanvasLayout{0, 0, 1}));
  EXPECT_FALSE(none.img.Valid());
  Canvas tiny;
  tiny.ScaleOverride = 1e-300;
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
  EXPECT_EQ(cv.img.impl(), first.impl());

  cv.PresentUnder(screen, &f);
  EXPECT_EQ(screen.At(2, 2), (gfx::Color{255, 0, 0, 255}));
  EXPECT_EQ(screen.At(5, 5), (gfx::Color{255, 0, 0, 255}));
  EXPECT_EQ(screen.At(6, 6).A, 0);
  EXPECT_EQ(screen.At(10, 2).A, 0);
  cv.PresentOver(screen, &f);
  EXPECT_EQ(screen.At(11, 3), (gfx::Color{0, 0, 255, 255}));
  cv.Present(screen, nullptr);  // no frame: nothing
}

// A comparable step: a filled rectangle, translucent when alpha is below 255.
void fillStep(gfx::Image& dst, const Rect& r, const gfx::Color& c) {
  gfx::FillRect(dst, r.X, r.Y, r.W, r.H, c, false);
}

// A frame of the steps in order: each a rectangle in a colour from the list below.
Frame frameOf(const Theme* th, const std::vector<int>& colours, bool backdrop) {
  static const gfx::Color palette[] = {
      {200, 40, 40, 255}, {40, 200, 40, 255}, {40, 40, 200, 128}, {230, 230, 20, 60}};
  Frame f = NewFrame(th, Input{}, 40, 30);
  if (backdrop) f.Backdrop = gfx::Color{30, 30, 40, 255};
  int i = 0;
  for (int c : colours) {
    f.add(StepOf<fillStep>(Rect{2.0 + 5 * i, 3.0 + 2 * i, 20, 15}, palette[c]));
    i++;
  }
  return f;
}

TEST(Canvas, StartsFromWhatItKeptWithTheSamePixels) {
  auto th = testing::testTheme();
  // Ticks in a row: the same frame again, a change in the middle, the end, the start, fewer
  // and more steps, and a lambda step (never equal to anything).
  const std::vector<std::vector<int>> ticks = {
      {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 2, 2, 3}, {0, 2, 2, 3}, {0, 2, 2, 1},
      {1, 2, 2, 1}, {1, 2},       {1, 2, 3, 0}, {1, 2, 3, 0}, {1, 2, 3, 0},
  };
  for (double scale : {1.0, 2.0}) {
    for (bool backdrop : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "scale " << scale << (backdrop ? " backdrop" : ""));
      Canvas kept, fresh;
      kept.ScaleOverride = fresh.ScaleOverride = scale;
      auto screen = *gfx::Image::New(static_cast<int>(40 * scale), static_cast<int>(30 * scale));
      auto want = *gfx::Image::New(screen.Width(), screen.Height());
      std::optional<Frame> prev;
      for (size_t t = 0; t < ticks.size(); t++) {
        kept.Layout(screen.Width(), screen.Height());
        fresh.Layout(screen.Width(), screen.Height());
        Frame f = frameOf(th.get(), ticks[t], backdrop);
        if (t == 9)
          f.add([](gfx::Image& dst) { gfx::FillRect(dst, 0, 0, 3, 3, {9, 9, 9, 255}, false); });
        if (prev) f.CompareWith(*prev);
        // What the screen held before must not show through a frame with a backdrop.
        screen.Fill(gfx::Color{static_cast<uint8_t>(t * 20), 0, 0, 255});
        want.Fill(gfx::Color{static_cast<uint8_t>(t * 20), 0, 0, 255});
        kept.Present(screen, &f);
        if (t == 2 && backdrop) kept.Present(screen, &f);  // the same frame twice
        Frame again = frameOf(th.get(), ticks[t], backdrop);
        if (t == 9)
          again.add([](gfx::Image& dst) { gfx::FillRect(dst, 0, 0, 3, 3, {9, 9, 9, 255}, false); });
        fresh.Present(want, &again);
        ASSERT_EQ(screen.ToPicture().Pix, want.ToPicture().Pix) << "tick " << t;
        prev = std::move(f);
      }
    }
  }
}

}  // namespace
}  // namespace kestrel::ui
