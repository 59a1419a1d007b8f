#include "client/ui/core/window.hpp"

#include <gtest/gtest.h>

#include <climits>

#include "client/ui/theme/testtheme.hpp"
#include "client/ui/theme/text.hpp"

namespace kestrel::ui {
namespace {

// Test theme: lineH 13, Padding 6, RowPad 2, Gap 4, Margin 8; title bar 21 high.
class WindowTest : public ::testing::Test {
 protected:
  std::unique_ptr<Theme> th = testing::testTheme();
  Frame frame(int w = 520, int h = 260, Input in = Input{}) {
    return NewFrame(th.get(), std::move(in), w, h);
  }
};

TEST_F(WindowTest, Placement) {
  struct Case {
    int screenW;
    WindowSpec spec;
    Rect want;  // x, y, w and the height of an empty window
  } cases[] = {
      {520, {.X = -1, .Y = -1, .Width = 0}, {110, 8, 300, 33}},
      {521, {.X = -1, .Y = 0, .Width = 0}, {111, 0, 300, 33}},
      {520, {.X = 5, .Y = 3, .Width = 600}, {5, 3, 504, 33}},
      {520, {.Subtitle = "s", .X = 0, .Y = 0}, {0, 0, 300, 46}},
      {520, {.X = 0, .Y = 0, .Hints = {{"Q", "Quit"}}}, {0, 0, 300, 54}},
  };
  for (auto& c : cases) {
    Frame f = frame(c.screenW);
    Window w = f.Window(c.spec);
    EXPECT_EQ(w.End(), c.want) << c.spec.X << " " << c.spec.Width;
    EXPECT_EQ(f.Windows(), std::vector<Rect>{c.want});
    EXPECT_TRUE(f.OverUI(c.want.X, c.want.Y));
    EXPECT_TRUE(detail::core(f).open.empty());
  }
}

TEST_F(WindowTest, ContentStacksAndDrawsInOrder) {
  Frame f = frame();
  Window w = f.Window(WindowSpec{.Title = "Title", .X = 0, .Y = 0, .Width = 200});
  EXPECT_EQ(w.ContentY(), 27);
  EXPECT_EQ(w.InnerWidth(), 188);
  w.Text("one two three four five six seven eight nine ten eleven twelve thirteen", Tone::Text);
  EXPECT_EQ(w.ContentY(), 27 + 3 * 13);  // wrapped into three lines of up to 26 characters
  Rect a = w.Area(10);
  EXPECT_EQ(a, (Rect{6, 66, 188, 10}));
  w.Space(0);
  w.Space(3);
  w.Divider();
  EXPECT_EQ(w.ContentY(), 66 + 14 + 4 + 3 + 4);
  Rect r = w.End();
  EXPECT_EQ(r, (Rect{0, 0, 200, 91 + 6}));
  EXPECT_EQ(f.Ops(), 1 + 3 + 1);  // background and title, three lines, the rule

  auto img = *gfx::Image::New(520, 260);
  f.Draw(img);
  EXPECT_EQ(img.At(100, 90), (gfx::Color{10, 10, 60, 255}));  // panel
  EXPECT_EQ(img.At(150, 5), (gfx::Color{10, 60, 10, 255}));   // title bar, no text there
  EXPECT_EQ(img.At(100, 87), th->Color(Tone::Disabled));      // the divider at y 87
  EXPECT_EQ(img.At(300, 50).A, 0);
}

TEST_F(WindowTest, TitleAndSubtitle) {
  Frame f = frame();
  Window w = f.Window(WindowSpec{.Title = "Kestrelmark launcher",
                                 .Subtitle = "version 1.2 of the game",
                                 .X = 0,
                                 .Y = 0,
                                 .Width = 100});
  EXPECT_EQ(w.ContentY(), 21 + 13 + 6);
  EXPECT_EQ(w.End(), (Rect{0, 0, 100, 46}));
  auto got = *gfx::Image::New(120, 60);
  f.Draw(got);

  // Title and subtitle are both cut to the inner width (88: twelve characters), so neither runs
  // past the window's edge.
  auto want = *gfx::Image::New(120, 60);
  th->nineSlice("panel")->Draw(want, Rect{0, 0, 100, 46});
  th->nineSlice("titlebar")->Draw(want, Rect{0, 0, 100, 34});
  DrawText(want, *th, "Kestrelma...", Tone::Title, 6, 4);
  DrawText(want, *th, "version 1...", Tone::Dim, 6, 17);
  for (int y = 0; y < 60; y++)
    for (int x = 0; x < 120; x++) ASSERT_EQ(got.At(x, y), want.At(x, y)) << x << "," << y;
}

TEST_F(WindowTest, TextLinesCutToTheRoom) {
  std::vector<std::string> lines(10, "line");
  struct Case {
    int screenH;
    std::vector<std::string> want;
  } cases[] = {
      // room = H - Margin - Padding - cy(27): 3 lines fit at H 80, 1 at H 54, none at H 40.
      {80, {"line", "line", "... and 8 more"}},
      {54, {"... and 10 more"}},
      {40, std::vector<std::string>(10, "line")},
  };
  for (auto& c : cases) {
    Frame f = frame(520, c.screenH);
    Window w = f.Window(WindowSpec{.X = 0, .Y = 0});
    w.TextLines(lines, Tone::Text);
    EXPECT_EQ(w.ContentY(), 27 + 13.0 * c.want.size()) << c.screenH;
    w.End();
  }
}

TEST_F(WindowTest, ScrollText) {
  const std::string text = "a b c d e f g h i j";  // one word per line at inner width 9
  Input in;
  in.MouseX = 10;
  in.MouseY = 30;
  in.Wheel = -1;
  Frame f = frame(520, 260, in);
  Window w = f.Window(WindowSpec{.X = 0, .Y = 0, .Width = 29});
  EXPECT_EQ(w.WrappedLines(text), 10);
  ScrollState st{.Top = 40};
  w.ScrollText(st, text, Tone::Text, 3);
  EXPECT_EQ(st.Top, 7);  // pulled back to n - rows after a step down
  EXPECT_EQ(f.In()->Wheel, 0);
  EXPECT_EQ(w.ContentY(), 27 + 39 + 4);
  ScrollState second;
  w.ScrollText(second, text, Tone::Text, 0);  // the wheel is used up; rows 0 shows one row
  EXPECT_EQ(second.Top, 0);
  EXPECT_EQ(w.ContentY(), 70 + 13 + 4);
  Input wheel = in;  // a stored first line far past the end cannot overflow with the step
  Frame g = frame(520, 260, wheel);
  Window gw = g.Window(WindowSpec{.X = 0, .Y = 0, .Width = 29});
  ScrollState far{.Top = INT_MAX};
  gw.ScrollText(far, text, Tone::Text, 3);
  EXPECT_EQ(far.Top, 7);
  gw.End();
  ScrollState few{.Top = 3};
  w.ScrollText(few, "x", Tone::Text, 4);
  EXPECT_EQ(few.Top, 0);
  w.End();
}

TEST_F(WindowTest, SplitAndJoin) {
  Frame f = frame();
  Window w = f.Window(WindowSpec{.X = 0, .Y = 0, .Width = 200});
  auto [l, r] = w.Split(80);
  EXPECT_EQ(l.InnerWidth(), 80);
  EXPECT_EQ(detail::wcore(r).x, 92);
  EXPECT_EQ(r.InnerWidth(), 200 - 24 - 80);
  l.Text("a", Tone::Text);
  r.Area(30);
  w.Join(l, r);
  EXPECT_EQ(w.ContentY(), 27 + 34);
  auto [l2, r2] = w.SplitRight(50);
  EXPECT_EQ(r2.InnerWidth(), 50);
  w.Join(l2, r2);
  w.End();
  EXPECT_EQ(f.Ops(), 1 + 1 + 2);  // window, the text, two joining rules
}

// A window's content recorded twice with the same values gives equal steps, so an idle window
// need not draw again; each text the content shows is the frame's own copy, not the caller's.
TEST_F(WindowTest, SameContentRecordsEqualSteps) {
  ScrollState scroll;
  auto build = [&](Frame& f, std::string_view word) {
    const std::string tale = "a tale told " + std::string(word) + " over several wrapped lines";
    const std::vector<std::string> lines(30, std::string(word) + " line");
    Window w = f.Window(WindowSpec{.Title = "Title " + std::string(word),
                                   .Subtitle = "sub",
                                   .X = 0,
                                   .Y = 0,
                                   .Width = 120,
                                   .Hints = {{"Esc", std::string(word)}}});
    w.Text(tale, Tone::Text);
    w.Divider();
    w.ScrollText(scroll, tale + " " + tale, Tone::Dim, 2);
    auto [left, right] = w.Split(30);
    left.Text(word, Tone::Section);
    right.Text(tale, Tone::Dim);
    w.Join(left, right);
    w.TextLines(lines, Tone::Text);  // more lines than fit: the last says how many more
    w.End();
  };
  Frame a = frame(), b = frame(), c = frame();
  build(a, "same");
  build(b, "same");
  build(c, "other");
  EXPECT_GT(a.Ops(), 10);
  EXPECT_TRUE(b.SameDrawing(a));
  EXPECT_FALSE(c.SameDrawing(a));
}

// The guide's compass: a widget of a game's own, written with the window's public calls only.
void drawCompass(gfx::Image& dst, const Theme* th, Rect r, int heading) {
  gfx::FillRect(dst, r.X, r.Y, r.W, r.H, th->Color(heading == 0 ? Tone::Dim : Tone::Good), false);
}

bool Compass(Window& w, int& heading) {
  Input& in = *w.Frame().In();
  const Rect r{w.ContentX(), w.ContentY(), w.InnerWidth(), 40};
  const bool turned = r.Contains(in.MouseX, in.MouseY) && in.TakeClick();
  if (turned) heading = (heading + 90) % 360;
  w.draw(StepOf<drawCompass>(&w.theme(), r, heading));
  w.Advance(r.H + w.theme().Spacing.Gap);
  return turned;
}

TEST_F(WindowTest, AWidgetOfAGamesOwnLaysOutTakesInputAndDraws) {
  Input in;
  in.SetMouse(20, 40, true);  // inside the compass, which starts below the 21-high title bar
  Frame f = frame(520, 260, in);
  Window w = f.Window({.X = 0, .Y = 0, .Width = 100});
  EXPECT_EQ(w.ContentX(), 6);
  EXPECT_EQ(w.ContentY(), 27);
  int heading = 0;
  EXPECT_TRUE(Compass(w, heading));
  EXPECT_EQ(heading, 90);
  EXPECT_EQ(w.ContentY(), 27 + 40 + 4);
  EXPECT_FALSE(Compass(w, heading)) << "the click was taken by the first compass";
  EXPECT_EQ(w.End().H, 27 + 2 * 44 + 6);  // the content, then the padding
  gfx::Image img = *gfx::Image::New(120, 140);
  f.Draw(img);
  EXPECT_EQ(img.At(20, 40), th->Color(Tone::Good));
}

}  // namespace
}  // namespace kestrel::ui
