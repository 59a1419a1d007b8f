#include "client/ui/widgets/thought.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "client/ui/theme/testtheme.hpp"

namespace kestrel::ui {
namespace {

// Test theme: 7 pixels a character, line height 13.
class BubbleTest : public ::testing::Test {
 protected:
  std::unique_ptr<Theme> th = testing::testTheme();
  gfx::Image img = *gfx::Image::New(400, 200);
  Frame frame() { return NewFrame(th.get(), Input{}, 400, 200); }
  // Anti-aliased edges blend a little; the channels must be close.
  static bool near(gfx::Color a, gfx::Color b) {
    return std::abs(a.R - b.R) <= 12 && std::abs(a.G - b.G) <= 12 && std::abs(a.B - b.B) <= 12 &&
           std::abs(a.A - b.A) <= 12;
  }
  // The three trail dots from the body's bottom b towards the anchor.
  static void expectTrail(const std::vector<bubblePuff>& puffs, double x, double y, double b) {
    ASSERT_GE(puffs.size(), 3u);
    const float radii[] = {3.5f, 2.5f, 1.5f};
    for (int k = 1; k <= 3; k++) {
      const bubblePuff& p = puffs[puffs.size() - 4 + k];
      EXPECT_FLOAT_EQ(p.x, x - 4 * k / 3.5);
      EXPECT_FLOAT_EQ(p.y, b + (k / 3.5) * (y - b) - 1);
      EXPECT_EQ(p.r, radii[k - 1]);
    }
  }
};

TEST_F(BubbleTest, Sizes) {
  BubbleSize t = ThoughtSize(*th, "hi");
  EXPECT_EQ(t.W, 14 + 28);
  EXPECT_EQ(t.H, 13 + 40);
  EXPECT_EQ(t.Tail, 16);
  BubbleSize y = YellSize(*th, "hi");
  EXPECT_EQ(y.W, 14 + 13 + 12);
  EXPECT_EQ(y.H, 13 + 28);
  EXPECT_EQ(y.Tail, 16);
}

TEST_F(BubbleTest, ThoughtGeometry) {
  // A short thought (body 16 wide) still gets three columns of puffs.
  bubbleShape s = thoughtShape(*th, "", 200, 150);
  EXPECT_EQ(s.bounds, (Rect{186, 97, 28, 53}));
  EXPECT_EQ(s.body, (Rect{192, 103, 16, 25}));
  ASSERT_EQ(s.puffs.size(), 3 * 2 + 2 + 3u);
  EXPECT_EQ(s.puffs[0], (bubblePuff{192, 103, 6}));
  EXPECT_EQ(s.puffs[1], (bubblePuff{192, 128, 6}));
  EXPECT_EQ(s.puffs[4], (bubblePuff{208, 103, 6}));
  EXPECT_EQ(s.puffs[6], (bubblePuff{192, 115.5, 13.5}));
  EXPECT_EQ(s.puffs[7], (bubblePuff{208, 115.5, 13.5}));
  expectTrail(s.puffs, 200, 150, 103 + 25 + 6);

  // A body 100 wide: ceil(100 / 9.6) = 11 steps, 12 columns.
  bubbleShape wide = thoughtShape(*th, std::string(12, 'm'), 200, 150.4);
  EXPECT_EQ(wide.body.W, 100);
  EXPECT_EQ(wide.puffs.size(), 12 * 2 + 2 + 3u);
  EXPECT_EQ(wide.bounds.X, 144);
  EXPECT_EQ(wide.bounds.Y, 97);  // 150.4 - 53, rounded
  // An odd width puts the left edge on a half pixel, rounded away from zero: 182.5 -> 183.
  EXPECT_EQ(thoughtShape(*th, "m", 200, 150).bounds.X, 183);
  expectTrail(wide.puffs, 200, 150.4, 97 + 6 + 25 + 6);
}

TEST_F(BubbleTest, ThoughtWiderThanTheScreenKeepsOnlyPuffsOnIt) {
  // 2100 pixels of text over a 400-wide screen: the edge puffs that could touch the screen
  // (radius 6 and the rim) are those of the full cloud; the ends and the trail stay.
  const std::string text(300, 'm');
  const bubbleShape all = thoughtShape(*th, text, 200, 150);
  const bubbleShape cut = thoughtShape(*th, text, 200, 150, 400);
  std::vector<bubblePuff> want;
  for (size_t i = 0; i + 5 < all.puffs.size(); i++) {
    const bubblePuff& p = all.puffs[i];
    if (p.x + 7 > 0 && p.x - 7 < 400) want.push_back(p);
  }
  want.insert(want.end(), all.puffs.end() - 5, all.puffs.end());
  EXPECT_EQ(cut.puffs, want);
  EXPECT_EQ(cut.body, all.body);
  EXPECT_EQ(cut.bounds, all.bounds);

  // A text of 100000 characters makes a cloud no bigger than the screen needs, and an anchor
  // that is not a number makes no edge puffs at all.
  Frame f = frame();
  const std::string huge(100000, 'm');
  EXPECT_LT(thoughtShape(*th, huge, 200, 150, f.W()).puffs.size(), 2 * (400 / 9.6 + 3) + 5);
  EXPECT_EQ(thoughtShape(*th, huge, std::nan(""), 150, f.W()).puffs.size(), 5u);
  EXPECT_EQ(Thought(f, huge, 200, 150).W, th->TextWidth(huge) + 28);
  f.Draw(img);
  EXPECT_EQ(img.At(200, 115), bubbleFill);
}

TEST_F(BubbleTest, YellGeometry) {
  bubbleShape s = yellShape(*th, "hi", 200, 150);
  // c = 25, w = 39: x0 = 180.5 rounded away from zero, y0 = 150 - 41.
  EXPECT_EQ(s.bounds, (Rect{181, 109, 39, 41}));
  EXPECT_EQ(s.body, (Rect{193.5, 109, 14, 25}));
  ASSERT_EQ(s.puffs.size(), 5u);
  EXPECT_EQ(s.puffs[0], (bubblePuff{193.5, 121.5, 12.5}));
  EXPECT_EQ(s.puffs[1], (bubblePuff{207.5, 121.5, 12.5}));
  expectTrail(s.puffs, 200, 150, 109 + 25);
}

TEST_F(BubbleTest, YellDrawsAOnePixelRimAroundTheFill) {
  Frame f = frame();
  EXPECT_EQ(Yell(f, "hi", 200, 150), (Rect{181, 109, 39, 41}));
  EXPECT_EQ(f.Ops(), 1);  // the main list: windows ended later cover it
  EXPECT_TRUE(detail::core(f).top.empty());
  f.Draw(img);
  EXPECT_EQ(img.At(205, 108), bubbleOutline);  // the body's top rim, beyond the end circles
  EXPECT_EQ(img.At(205, 109), bubbleFill);
  EXPECT_EQ(img.At(205, 134), bubbleOutline);  // its bottom rim
  EXPECT_EQ(img.At(205, 136).A, 0);
  EXPECT_TRUE(near(img.At(180, 121), bubbleOutline));  // the left end's rim
  EXPECT_EQ(img.At(185, 121), bubbleFill);             // inside both circles: the fill wins
  // The text lies on top of the fill, centred in the body.
  int text = 0;
  for (int y = 109; y < 134; y++)
    for (int x = 190; x < 211; x++) text += img.At(x, y) == bubbleText;
  EXPECT_GT(text, 5);
}

TEST_F(BubbleTest, ThoughtDrawsOutlinesFirstThenFills) {
  Frame f = frame();
  EXPECT_EQ(Thought(f, "", 200, 150), (Rect{186, 97, 28, 53}));
  f.Draw(img);
  // Body centre: inside the end puffs' outline circles, but every fill comes after them.
  EXPECT_EQ(img.At(200, 115), bubbleFill);
  EXPECT_EQ(img.At(192, 103), bubbleFill);            // a top puff's centre
  EXPECT_TRUE(near(img.At(200, 96), bubbleOutline));  // the rim above the middle top puff
  EXPECT_TRUE(near(img.At(200, 97), bubbleFill));     // just inside it
  EXPECT_EQ(img.At(200, 94).A, 0);                    // nothing beyond the rim
  const bubblePuff dot = thoughtShape(*th, "", 200, 150).puffs.back();  // the smallest dot
  EXPECT_TRUE(near(img.At(static_cast<int>(dot.x), static_cast<int>(dot.y)), bubbleFill));
}

}  // namespace
}  // namespace kestrel::ui
