#include "client/ui/widgets/tooltip.hpp"

#include <gtest/gtest.h>

#include "client/ui/theme/testtheme.hpp"

namespace kestrel::ui {
namespace {

// Test theme: 7 pixels a character, line height 13, Padding 6; the panel is (10, 10, 60).
class TooltipTest : public ::testing::Test {
 protected:
  std::unique_ptr<Theme> th = testing::testTheme();
  Frame frame(double mx, double my, int w = 520, int h = 260) {
    Input in;
    in.SetMouse(mx, my, false);
    return NewFrame(th.get(), in, w, h);
  }
};

TEST_F(TooltipTest, FollowsThePointerAndStaysOnScreen) {
  // "hello" is 35 wide: the panel is 47 x 25.
  struct Case {
    double mx, my;
    int screenW;
    Rect want;
  } cases[] = {
      {100, 100, 520, {114, 114, 47, 25}},            // right of and below the pointer
      {500, 100, 520, {447, 114, 47, 25}},            // flips left, 6 pixels from the pointer
      {100, 250, 520, {114, 219, 47, 25}},            // flips above
      {459, 221, 520, {459 + 14, 221 + 14, 47, 25}},  // just fits both ways
      {30, 100, 60, {0, 114, 47, 25}},                // flipped past the left edge: 0
  };
  for (const Case& c : cases) {
    Frame f = frame(c.mx, c.my, c.screenW);
    Tooltip(f, {{"hello", Tone::Text}});
    EXPECT_EQ(f.TooltipRect(), c.want) << c.mx << "," << c.my;
    EXPECT_EQ(detail::core(f).top.size(), 1u);
    EXPECT_TRUE(detail::core(f).ops.empty());  // above every window, not among them
  }
}

TEST_F(TooltipTest, WrapsLongLinesKeepingTheirTone) {
  Frame f = frame(10, 10);
  // 12 words of 4 letters: 59 characters, wider than 220 pixels, wraps into two pieces of
  // at most 31 characters; a short second line in another tone follows.
  std::string words;
  for (int i = 0; i < 12; i++) words += std::string(i ? " " : "") + "abcd";
  Tooltip(f, {{words, Tone::Warn}, {"x", Tone::Good}});
  Rect r = f.TooltipRect();
  EXPECT_EQ(r.H, 3 * 13 + 12);
  EXPECT_EQ(r.W, 29 * 7 + 12);  // "abcd abcd abcd abcd abcd abcd" is the widest piece
  EXPECT_LE(r.W, 220 + 12);

  gfx::Image img = *gfx::Image::New(300, 100);
  f.Draw(img);
  EXPECT_EQ(img.At(static_cast<int>(r.X) + 2, static_cast<int>(r.Y) + 2),
            (gfx::Color{10, 10, 60, 255}));
  // Each piece's band holds text in its line's tone only.
  auto bandHas = [&](int piece, Tone tone) {
    gfx::Color c = th->Color(tone);
    int y0 = static_cast<int>(r.Y) + 6 + piece * 13;
    for (int y = y0; y < y0 + 13; y++)
      for (int x = static_cast<int>(r.X); x < r.X + r.W; x++)
        if (img.At(x, y) == c) return true;
    return false;
  };
  EXPECT_TRUE(bandHas(0, Tone::Warn));
  EXPECT_TRUE(bandHas(1, Tone::Warn));
  EXPECT_FALSE(bandHas(1, Tone::Good));
  EXPECT_TRUE(bandHas(2, Tone::Good));
}

TEST_F(TooltipTest, NoLinesShowNothing) {
  Frame f = frame(10, 10);
  detail::core(f).tooltip = Rect{1, 2, 3, 4};
  Tooltip(f, {});
  EXPECT_TRUE(detail::core(f).top.empty());
  EXPECT_EQ(f.TooltipRect(), (Rect{1, 2, 3, 4}));
}

}  // namespace
}  // namespace kestrel::ui
