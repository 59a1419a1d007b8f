#include "client/ui/core/frame.hpp"

#include <gtest/gtest.h>

#include "client/ui/core/window.hpp"
#include "client/ui/theme/testtheme.hpp"
#include "client/ui/theme/text.hpp"
#include "client/ui/widgets/toolbar.hpp"

namespace kestrel::ui {
namespace {

class FrameTest : public ::testing::Test {
 protected:
  std::unique_ptr<Theme> th = testing::testTheme();
};

TEST_F(FrameTest, TicksAndTyping) {
  Frame a = NewFrame(th.get(), nullptr, 100, 50);
  EXPECT_FALSE(a.In()->Clicked);
  EXPECT_EQ(a.In()->MouseX, 0);
  EXPECT_EQ(a.In()->Tick(), currentTick());
  a.In()->Typing = true;
  Frame b = NewFrame(th.get(), NewInput(), 100, 50);
  EXPECT_EQ(b.In()->Tick(), a.In()->Tick() + 1);
  EXPECT_TRUE(b.In()->WasTyping);
  // The same input object twice leaves WasTyping as it was.
  b.In()->WasTyping = false;
  b.In()->Typing = true;
  Frame c = NewFrame(th.get(), detail::core(b).input, 100, 50);
  EXPECT_FALSE(c.In()->WasTyping);
  Frame d = NewFrame(th.get(), NewInput(), 100, 50);
  EXPECT_TRUE(d.In()->WasTyping);
}

TEST_F(FrameTest, RegistriesAndCursor) {
  Frame f = NewFrame(th.get(), nullptr, 200, 100);
  f.ReserveBottom(40);
  f.ReserveBottom(20);
  EXPECT_EQ(detail::core(f).bottomReserve, 40);
  detail::core(f).solid.push_back(Rect{10, 10, 20, 20});
  EXPECT_TRUE(f.OverUI(10, 10));
  EXPECT_FALSE(f.OverUI(30, 15));
  EXPECT_FALSE(f.OverUI(15, 30));
  EXPECT_EQ(detail::maxWindowH(f), 84);

  // With nothing recorded the frame draws only the cursor.
  th->cursor = testing::flat(2, 2, {255, 255, 0, 255});
  th->cursorHotX = 1;
  f.ShowCursor = true;
  f.In()->MouseX = 10.7;
  f.In()->MouseY = 5.2;
  auto img = *gfx::Image::New(20, 20);
  f.Draw(img);
  EXPECT_EQ(img.At(9, 5), (gfx::Color{255, 255, 0, 255}));
  EXPECT_EQ(img.At(10, 6), (gfx::Color{255, 255, 0, 255}));
  EXPECT_EQ(img.At(11, 5).A, 0);
  EXPECT_EQ(f.Ops(), 0);
}

TEST_F(FrameTest, InputGuardHoldsClicksUnderLaterWindows) {
  Layout layout;
  // Last tick: window 0 at the left, window 1 over the mouse.
  layout.cur = {builtRect{"", Rect{0, 0, 50, 50}},
                builtRect{"p", Rect{60, 0, 5, 5}, {}, 0, {}, {}, true},
                builtRect{"", Rect{40, 0, 50, 50}}};
  Input in;
  in.SetMouse(45, 10, true);
  in.Wheel = 2;
  Frame f = NewFrame(th.get(), in, 200, 200, {.Layout = &layout});
  EXPECT_FALSE(f.In()->Clicked);  // free widgets before any window: under window 1
  EXPECT_EQ(f.In()->Wheel, 0);

  Window w0 = f.Window(WindowSpec{.X = 0, .Y = 0, .Width = 50});
  EXPECT_FALSE(f.In()->Clicked);
  auto restore = detail::uncover(f);  // an open dropdown list sees the click
  EXPECT_TRUE(f.In()->Clicked);
  restore();
  EXPECT_FALSE(f.In()->Clicked);
  w0.End();
  EXPECT_FALSE(f.In()->Clicked);  // window 1 not yet built

  Window w1 = f.Window(WindowSpec{.X = 40, .Y = 0, .Width = 50});
  EXPECT_TRUE(f.In()->Clicked);
  EXPECT_EQ(f.In()->Wheel, 2);
  w1.End();
  EXPECT_TRUE(f.In()->Clicked);
  EXPECT_EQ(layout.cur.size(), 2u);

  // Without a Layout nothing is ever held.
  Frame g = NewFrame(th.get(), in, 200, 200);
  g.Begin();
  EXPECT_FALSE(detail::covered(g));
  EXPECT_TRUE(g.In()->Clicked);
}

// A window begun inside another's building ends first and so is drawn below it. The guard
// follows the drawing order of the previous tick: the outer window's own button, covered by
// nothing, gets its click, and the inner window's button, hidden under the outer window's
// panel, does not.
TEST_F(FrameTest, InputGuardFollowsDrawingOrderOfNestedWindows) {
  Layout layout;
  struct Pressed {
    bool outer = false, inner = false;
  };
  auto tick = [&](double mx, double my, bool click) {
    Input in;
    in.SetMouse(mx, my, click);
    Frame f = NewFrame(th.get(), in, 300, 260, {.Layout = &layout});
    Pressed got;
    Window outer = f.Window(WindowSpec{.Title = "Outer", .X = 0, .Y = 0, .Width = 200});
    Toolbar top(outer);
    got.outer = top.Button("Outer");  // at (6, 27), 19 high
    top.End();
    {
      Window inner = f.Window(WindowSpec{.Title = "Inner", .X = 20, .Y = 80, .Width = 120});
      Toolbar tb(inner);
      got.inner = tb.Button("Inner");  // at (26, 107)
      tb.End();
      inner.End();
    }
    outer.Space(200);  // the outer panel reaches past the inner window
    outer.End();
    f.Finish();
    return got;
  };
  tick(0, 0, false);  // the first tick only records the arrangement
  Pressed a = tick(10, 30, true);
  EXPECT_TRUE(a.outer);
  EXPECT_FALSE(a.inner);
  Pressed b = tick(30, 110, true);
  EXPECT_FALSE(b.inner);
  EXPECT_FALSE(b.outer);
}

TEST_F(FrameTest, ClearSpot) {
  Frame f = NewFrame(th.get(), nullptr, 300, 200);
  // No windows: a fitting spot is itself; an unfitting one comes back unfound.
  EXPECT_TRUE(f.ClearSpot(20, 20, 50, 50).Found);
  Spot s = f.ClearSpot(280, 20, 50, 50);
  EXPECT_FALSE(s.Found);
  EXPECT_EQ(s.X, 280);

  detail::core(f).windows = {Rect{8, 8, 100, 100}};
  s = f.ClearSpot(200, 100, 50, 50);  // clear already, other windows or not
  EXPECT_TRUE(s.Found);
  EXPECT_EQ(s.X, 200);
  s = f.ClearSpot(20, 20, 50, 50);  // right of the window at the asked height
  EXPECT_TRUE(s.Found);
  EXPECT_EQ(s.X, 112);
  EXPECT_EQ(s.Y, 20);
  s = f.ClearSpot(20, 20, 50, 175);  // too tall at the asked height: top-aligned with r
  EXPECT_EQ(s.X, 112);
  EXPECT_EQ(s.Y, 8);
  detail::core(f).windows.push_back(Rect{112, 8, 180, 100});
  s = f.ClearSpot(20, 20, 50, 50);  // both sides blocked: below, at the asked x
  EXPECT_TRUE(s.Found);
  EXPECT_EQ(s.X, 20);
  EXPECT_EQ(s.Y, 112);
  f.ReserveBottom(60);
  EXPECT_FALSE(f.ClearSpot(20, 20, 50, 50).Found);
}

}  // namespace
}  // namespace kestrel::ui

namespace kestrel::ui {
namespace {

// Two frames draw the same when their steps are of one comparable kind with equal values, in
// the same order and lists; a lambda step (not comparable), another value, another order or
// another list makes them differ. A step too large to be held inline still draws and compares.
TEST(SameDrawing, ComparesStepsInOrder) {
  auto th = testing::testTheme();
  auto frame = [&](std::initializer_list<TextStep> ops, std::initializer_list<TextStep> top) {
    Frame f = NewFrame(th.get(), NewInput(), 100, 50);
    for (const TextStep& s : ops) f.add(s);
    for (const TextStep& s : top) f.addTop(s);
    return f;
  };
  const TextStep a{th.get(), "a long line that does not fit in a short string", Tone::Text, 1, 2};
  const TextStep b{th.get(), "b", Tone::Dim, 1, 2};
  EXPECT_TRUE(frame({a, b}, {}).SameDrawing(frame({a, b}, {})));
  EXPECT_TRUE(frame({}, {}).SameDrawing(frame({}, {})));
  EXPECT_FALSE(frame({a, b}, {}).SameDrawing(frame({b, a}, {})));
  EXPECT_FALSE(frame({a}, {b}).SameDrawing(frame({a, b}, {})));
  TextStep moved = b;
  moved.y = 3;
  EXPECT_FALSE(frame({a, b}, {}).SameDrawing(frame({a, moved}, {})));
  Frame other = frame({a}, {});
  detail::core(other).w = 101;
  EXPECT_FALSE(other.SameDrawing(frame({a}, {})));

  Frame l1 = frame({a}, {}), l2 = frame({a}, {});
  l1.add([](gfx::Image&) {});
  l2.add([](gfx::Image&) {});
  EXPECT_FALSE(l1.SameDrawing(l2));

  struct Big {
    char pad[DrawStep::kInline * 2] = {};
    int* drawn;
    void operator()(gfx::Image&) const { ++*drawn; }
    bool operator==(const Big& o) const { return drawn == o.drawn; }
  };
  int drawn = 0;
  Frame g1 = frame({}, {}), g2 = frame({}, {});
  g1.add(Big{.drawn = &drawn});
  g2.add(Big{.drawn = &drawn});
  EXPECT_TRUE(g1.SameDrawing(g2));
  Frame moved_frame = std::move(g1);
  auto img = gfx::Image::New(4, 4);
  moved_frame.Draw(*img);
  EXPECT_EQ(drawn, 1);
}

}  // namespace
}  // namespace kestrel::ui
