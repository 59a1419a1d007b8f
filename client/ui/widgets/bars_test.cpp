#include "client/ui/widgets/bars.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "client/ui/theme/testtheme.hpp"
#include "client/ui/theme/text.hpp"

namespace kestrel::ui {
namespace {

const gfx::Color frameC{1, 2, 3, 255}, fillC{0, 250, 0, 255}, woundC{250, 0, 0, 255};

class Bars : public ::testing::Test {
 protected:
  std::unique_ptr<Theme> th = testing::testTheme();
  gfx::Image img = *gfx::Image::New(200, 60);
  // The colours along the bar's middle row y, inner x from 1 to 100.
  int count(gfx::Color c, int y) {
    int n = 0;
    for (int x = 1; x <= 100; x++) n += img.At(x, y) == c;
    return n;
  }
};

TEST_F(Bars, FillAndWound) {
  struct Case {
    double frac, second;
    int fill, wound;
  } cases[] = {
      {0.5, 0, 50, 0},     {1.5, 0, 100, 0}, {-1, 0, 0, 0},
      {0.2, 0.25, 20, 25}, {0, 3, 0, 100},   {NAN, NAN, 0, 0},
  };
  for (auto& c : cases) {
    img.Clear();
    drawBar(img, *th, "", std::nullopt, 0, 0, 102, 10, c.frac, c.second);
    EXPECT_EQ(count(fillC, 5), c.fill) << c.frac;
    EXPECT_EQ(count(woundC, 5), c.wound) << c.second;
    EXPECT_EQ(img.At(0, 5), frameC);
    if (c.wound > 0) {
      EXPECT_EQ(img.At(100, 5), woundC);  // the wound ends at the inner right
    }
  }
  // A flat fill colour; under half a pixel draws none.
  const gfx::Color flatC{9, 9, 200, 255};
  img.Clear();
  drawBar(img, *th, "", flatC, 0, 0, 102, 10, 0.004, 0);
  EXPECT_EQ(count(flatC, 5), 0);
  drawBar(img, *th, "", flatC, 0, 0, 102, 10, 0.3, 0);
  EXPECT_EQ(count(flatC, 5), 30);
}

TEST_F(Bars, CaptionReadsOverFillAndTrack) {
  // The test theme's text tone is a mid green, as light as the fill: over the fill (and the
  // light red wound) the caption takes the track's dark colour, over the empty track it keeps
  // the text tone.
  const gfx::Color text = th->Color(Tone::Text);
  struct Case {
    double frac, second;
    gfx::Color left, right;  // the caption's colour left and right of the bar's middle
  } cases[] = {
      {0, 0, text, text},     {1, 0, frameC, frameC}, {0.5, 0, frameC, text},
      {0, 0.5, text, frameC}, {0, 1, frameC, frameC},
  };
  gfx::Image bare = *gfx::Image::New(200, 60);
  for (const Case& c : cases) {
    img.Clear();
    bare.Clear();
    drawBar(img, *th, "MMMMMMMMMMMMMM", std::nullopt, 0, 0, 102, 15, c.frac, c.second);
    drawBar(bare, *th, "", std::nullopt, 0, 0, 102, 15, c.frac, c.second);
    // The caption's pixels are those the label changed; left and right of the middle they
    // are all of one colour.
    for (auto [x0, x1, want] : {std::tuple{1, 50, c.left}, std::tuple{52, 101, c.right}}) {
      int lit = 0, wrong = 0;
      for (int y = 1; y < 14; y++)
        for (int x = x0; x < x1; x++) {
          if (img.At(x, y) == bare.At(x, y)) continue;
          lit++;
          wrong += img.At(x, y) != want;
        }
      EXPECT_GT(lit, 20) << c.frac << " " << c.second;
      EXPECT_EQ(wrong, 0) << c.frac << " " << c.second << " from x " << x0;
    }
  }
}

TEST_F(Bars, CaptionLargerThanItsBarDrawsWhole) {
  // A bar lower and narrower than its caption: the caption still draws in full, as text
  // alone would (in the text tone beyond the bar's ends).
  img.Clear();
  drawBar(img, *th, "WIDE CAPTION", std::nullopt, 40, 20, 30, 6, 0, 0);
  gfx::Image alone = *gfx::Image::New(200, 60);
  DrawText(alone, *th, "WIDE CAPTION", Tone::Text, 40 + (30 - th->TextWidth("WIDE CAPTION")) / 2,
           20 + (6 - th->lineH) / 2);
  const gfx::Color text = th->Color(Tone::Text);
  EXPECT_GT(testing::boxOf(alone, text).n, 0);
  EXPECT_EQ(testing::boxOf(img, text).n, testing::boxOf(alone, text).n);
}

TEST_F(Bars, WideCaptionReadsOverTheFrameEnds) {
  // A frame whose end lines are the text tone itself around a dark track: where the caption
  // crosses them it takes the track's colour, which stands out from the line.
  const gfx::Color text = th->Color(Tone::Text), dark{1, 2, 3, 255};
  gfx::Picture p = gfx::Picture::New(16, 6);
  for (int y = 0; y < 6; y++)
    for (int x = 0; x < 16; x++) p.Set(x, y, x == 0 || x == 15 || y == 0 || y == 5 ? text : dark);
  th->images["bar_frame"] = NineSlice{gfx::Image::FromPicture(p), 16, 6, 2, 2, 2, 2, false};

  gfx::Image bare = *gfx::Image::New(200, 60);
  drawBar(bare, *th, "", std::nullopt, 40, 20, 36, 15, 0, 0);
  img.Clear();
  drawBar(img, *th, "MMMMMMMMMMMM", std::nullopt, 40, 20, 36, 15, 0, 0);
  for (int x : {40, 75}) {
    int lit = 0;
    for (int y = 21; y < 34; y++) {
      ASSERT_EQ(bare.At(x, y), text) << x << "," << y;  // the end line
      if (img.At(x, y) == bare.At(x, y)) continue;
      lit++;
      EXPECT_EQ(img.At(x, y), dark) << x << "," << y;
    }
    EXPECT_GT(lit, 0) << "the caption crosses x " << x;
  }
  // Beyond the bar it runs on in the text tone.
  EXPECT_GT(testing::boxOf(img, text, 0, 20, 40, 35).n, 0);
}

TEST_F(Bars, WindowBarMeterAndVBars) {
  Input in;
  in.SetMouse(20, 50, true);
  in.SetRightClick(20, 50);
  Frame f = NewFrame(th.get(), in, 520, 260);
  Window w = f.Window(WindowSpec{.X = 0, .Y = 0, .Width = 300});
  Bar(w, BarSpec{.Frac = 0.5, .Label = "half"});
  EXPECT_EQ(w.ContentY(), 27 + 19);
  MeterResult m1 = Meter(w, MeterSpec{.Label = "HP", .Value = "3/4", .Selected = true});
  EXPECT_TRUE(m1.Clicked);
  EXPECT_TRUE(m1.RightClicked);
  EXPECT_EQ(w.ContentY(), 46 + 36);
  w.Advance(46 - w.ContentY());  // a second meter in the same place sees neither click again
  MeterResult m2 = Meter(w, MeterSpec{.Label = "HP"});
  EXPECT_FALSE(m2.Clicked || m2.RightClicked);
  VBars(w, {}, 50);
  EXPECT_EQ(w.ContentY(), 82);
  VBars(w, {VBarSpec{.Frac = 1, .Label = "a"}, {.Frac = 0}, {.Frac = 0.5, .Mark = 0.5}}, 50);
  EXPECT_EQ(w.ContentY(), 82 + 50 + 26 + 4 + 2);
  w.End();

  f.Draw(img);                       // only the first 200 x 60 pixels are kept
  EXPECT_EQ(img.At(6, 30), frameC);  // window bar frame at (6, 27, 288, 15)
  EXPECT_EQ(img.At(8, 40), fillC);   // filled half
  EXPECT_EQ(img.At(200 - 10, 40).A, 255);
  EXPECT_EQ(img.At(7, 47), (gfx::Color{70, 70, 0, 255}));  // the selected meter's highlight

  // Three 26-wide columns centred in a 300-wide window start at 6 + 105.
  auto big = *gfx::Image::New(300, 200);
  f.Draw(big);
  EXPECT_EQ(big.At(111 + 13 - 7, 120), frameC);  // first bar's left edge, column centre 124
  EXPECT_EQ(big.At(111 + 13 - 6, 120), fillC);   // full
  EXPECT_EQ(big.At(137 + 13 - 6, 120).A > 0 && big.At(137 + 13 - 6, 120) != fillC, true);
  EXPECT_EQ(big.At(163 + 13 - 9, 82 + 25), th->Color(Tone::Text));  // the mark line at 25.5
}

TEST_F(Bars, FrameBarCountsAsUI) {
  Frame f = NewFrame(th.get(), nullptr, 200, 100);
  Bar(f, Rect{10, 10, 50, 8}, BarSpec{.Frac = 1});
  EXPECT_TRUE(f.OverUI(10, 10));
  EXPECT_FALSE(f.OverUI(60, 10));
  f.Draw(img);
  EXPECT_EQ(img.At(30, 14), fillC);
}

TEST_F(Bars, SameValuesDrawTheSameSteps) {
  // A meter and a row of vertical bars built again with the same values compare equal with the
  // previous tick's; a changed fill or text makes them differ.
  auto build = [&](double meterFrac, const std::string& value) {
    Frame f = NewFrame(th.get(), nullptr, 520, 260);
    Window w = f.Window(WindowSpec{.X = 0, .Y = 0, .Width = 300});
    Meter(w, MeterSpec{.Label = "HP", .Value = "3/4", .Bar = {.Frac = meterFrac}});
    VBars(w, {VBarSpec{.Frac = 0.5, .Label = "Water", .Value = value, .Mark = 0.5}}, 50);
    w.End();
    return f;
  };
  const Frame base = build(0.5, "50");
  EXPECT_TRUE(build(0.5, "50").SameDrawing(base));
  EXPECT_FALSE(build(0.6, "50").SameDrawing(base));
  EXPECT_FALSE(build(0.5, "60").SameDrawing(base));
}

}  // namespace
}  // namespace kestrel::ui
