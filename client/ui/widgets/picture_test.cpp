#include "client/ui/widgets/picture.hpp"

#include <gtest/gtest.h>

#include "client/ui/theme/testtheme.hpp"

namespace kestrel::ui {
namespace {

TEST(Picture, CallerDrawsIntoTheAreaOnly) {
  auto th = testing::testTheme();
  Frame f = NewFrame(th.get(), Input{}, 520, 260);
  Window w = f.Window(WindowSpec{.X = 0, .Y = 0, .Width = 100});
  const gfx::Color red{255, 0, 0, 255};
  int calls = 0;
  Rect given;
  gfx::IRect viewBounds;
  Rect area = Picture(w, 30.5, [&](gfx::Image& view, Rect a) {
    calls++;
    given = a;
    viewBounds = view.Bounds();
    // Draws far past the area on every side: the view keeps it inside.
    gfx::FillRect(view, -100, -100, 1000, 1000, red, false);
  });
  EXPECT_EQ(area, (Rect{6, 27, 88, 30.5}));
  EXPECT_EQ(w.ContentY(), 27 + 30.5 + 4);
  EXPECT_EQ(Picture(w, 10, nullptr), (Rect{6, 61.5, 88, 10}));  // no function: nothing drawn
  w.End();
  EXPECT_EQ(calls, 0);  // nothing runs until the frame is drawn

  gfx::Image img = *gfx::Image::New(120, 100);
  f.Draw(img);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(given, area);
  EXPECT_EQ(viewBounds, (gfx::IRect{6, 27, 88, 30}));  // edges cut to whole pixels
  EXPECT_EQ(img.At(6, 27), red);
  EXPECT_EQ(img.At(93, 56), red);
  EXPECT_NE(img.At(5, 30), red);
  EXPECT_NE(img.At(94, 30), red);
  EXPECT_NE(img.At(50, 26), red);
  EXPECT_NE(img.At(50, 57), red);
}

// A drawer that holds what it draws, so that two pictures can be compared.
struct Square {
  gfx::Color c;
  void operator()(gfx::Image& view, Rect a) const { gfx::FillRect(view, a.X, a.Y, 4, 4, c, false); }
  bool operator==(const Square&) const = default;
};

TEST(Picture, DrawersThatCompareLetAFrameCompare) {
  auto th = testing::testTheme();
  const gfx::Color red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  auto build = [&](auto draw) {
    Frame f = NewFrame(th.get(), Input{}, 120, 100);
    Window w = f.Window(WindowSpec{.X = 0, .Y = 0, .Width = 100});
    EXPECT_EQ(Picture(w, 10, draw), (Rect{6, 27, 88, 10}));
    w.End();
    return f;
  };
  const Frame base = build(Square{red});
  EXPECT_TRUE(build(Square{red}).SameDrawing(base));
  EXPECT_FALSE(build(Square{blue}).SameDrawing(base));
  gfx::Image img = *gfx::Image::New(120, 100);
  base.Draw(img);
  EXPECT_EQ(img.At(6, 27), red);
  EXPECT_NE(img.At(10, 27), red);
  // A function cannot be compared: such a picture never draws the same as another.
  auto fn = [](gfx::Image&, Rect) {};
  EXPECT_FALSE(build(fn).SameDrawing(build(fn)));
}

}  // namespace
}  // namespace kestrel::ui
