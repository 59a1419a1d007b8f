#include "client/ui/core/hints.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "client/ui/core/window.hpp"
#include "client/ui/theme/testtheme.hpp"

namespace kestrel::ui {
namespace {

// Test theme: the 7-pixel bitmap face, lineH 13, RowPad 2, Padding 6. A hint is
// 6 + TW(key) + 3 + TW(label) + 4 wide and 17 high; the next one starts 6 pixels after it.
class HintsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    queuedKeys().clear();
    testing::addSlice(*th, "badge", 12, 12, 4, {0, 0, 200, 255});
  }
  void TearDown() override {
    queuedKeys().clear();
    KeyRenames.clear();
  }

  Frame frame(double mx, double my, bool click) {
    Input in = NewInput();
    in.MouseX = mx;
    in.MouseY = my;
    in.Clicked = click;
    return NewFrame(th.get(), std::move(in), 520, 260);
  }

  std::unique_ptr<Theme> th = testing::testTheme();
  const std::vector<Hint> hints = {{"Esc", "Close"}, {"Enter", "Open"}};
};

TEST_F(HintsTest, RowLayout) {
  EXPECT_EQ(hintRects(*th, hints, 10, 20), (std::vector<Rect>{{10, 20, 6 + 21 + 3 + 35 + 4, 17},
                                                              {85, 20, 6 + 35 + 3 + 28 + 4, 17}}));
  EXPECT_EQ(drawHintsHover(nullptr, *th, hints, -1, 10, 20), 85 + 76 + 6 - 10);
  EXPECT_EQ(drawHintsHover(nullptr, *th, {}, -1, 10, 20), 0);
  EXPECT_EQ(HintBarSize(*th, {}), (std::pair{8.0, 8.0 + 4 + 13}));
  EXPECT_EQ(HintBarSize(*th, hints), (std::pair{157.0 + 8, 25.0}));

  // The key cap shows the key's name as written, or its rename.
  KeyRenames["Esc"] = "Q";
  EXPECT_EQ(hintRects(*th, hints, 0, 0)[0].W, 6 + 7 + 3 + 35 + 4);
}

TEST_F(HintsTest, PointingLightsAndClickingQueuesTheKey) {
  struct Case {
    std::vector<Hint> hints;
    bool click;
    int want;                 // the lit hint
    std::vector<Key> queued;  // pressed in the next tick
  } cases[] = {
      {{{"Esc", "Close"}}, false, 0, {}},
      {{{"Esc", "Close"}}, true, 0, {Key::Escape}},
      {{{"Digit1", "One"}}, true, 0, {Key::Digit1}},
      {{{"1", "One"}}, true, 0, {Key::Digit1}},
      {{{"Nope", "Nothing"}}, true, -1, {}},  // names no key: never lit, click not taken
  };
  for (const Case& c : cases) {
    queuedKeys().clear();
    Frame f = frame(15, 25, c.click);
    EXPECT_EQ(clickHints(f, c.hints, 10, 20), c.want) << c.hints[0].Key;
    EXPECT_EQ(queuedKeys(), c.queued) << c.hints[0].Key;
    EXPECT_EQ(f.In()->ClickUsed(), !c.queued.empty()) << c.hints[0].Key;
  }

  // Off the row nothing is lit; a click someone else took lights the hint and presses nothing.
  queuedKeys().clear();
  Frame off = frame(300, 25, true);
  EXPECT_EQ(clickHints(off, hints, 10, 20), -1);
  Frame taken = frame(90, 25, true);
  taken.In()->TakeClick();
  EXPECT_EQ(clickHints(taken, hints, 10, 20), 1);
  EXPECT_TRUE(queuedKeys().empty());

  // A renamed key is matched by its new name.
  KeyRenames["Esc"] = "Q";
  Frame renamed = frame(15, 25, true);
  EXPECT_EQ(clickHints(renamed, hints, 10, 20), 0);
  EXPECT_EQ(queuedKeys(), std::vector<Key>{Key::Q});
}

// Runs one tick of a game whose update reads the devices and builds hints; the hint's key must
// come through the next tick's input reading.
class HintGame : public app::Game {
 public:
  void Layout(int w, int h, int* sw, int* sh) override {
    *sw = w;
    *sh = h;
  }
  Error Update() override {
    Frame f = NewFrame(th, ReadInput(1), 520, 260);
    build(f);
    escape = f.In()->Pressed(Key::Escape);
    return {};
  }
  void Draw(gfx::Image&) override {}
  const Theme* th = nullptr;
  std::function<void(Frame&)> build;
  bool escape = false;
};

TEST_F(HintsTest, ClickedFooterHintPressesItsKeyNextTick) {
  HintGame g;
  g.th = th.get();
  Rect won;
  g.build = [&](Frame& f) {
    Window w = f.Window({.X = 0, .Y = 0, .Width = 200, .Hints = {{"Esc", "Close"}}});
    won = w.End();
  };
  app::Headless h(g, 520, 260);
  ASSERT_FALSE(h.Tick(app::Devices()));
  // The footer row stands at (x + P, y + h - P - 17): a 54-high window puts it at y 31.
  ASSERT_EQ(won, (Rect{0, 0, 200, 54}));
  ASSERT_FALSE(h.Tick(app::Devices().Click(10, 35)));
  EXPECT_FALSE(g.escape);
  ASSERT_FALSE(h.Tick(app::Devices()));
  EXPECT_TRUE(g.escape);
  ASSERT_FALSE(h.Tick(app::Devices()));
  EXPECT_FALSE(g.escape);
}

TEST_F(HintsTest, HintBarAndBareRowDraw) {
  Frame f = frame(10 + 4 + 40, 100 + 4 + 5, false);  // over the first hint's label
  Rect bar = HintBar(f, hints, 10, 100);
  EXPECT_EQ(bar, (Rect{10, 100, 165, 25}));
  EXPECT_TRUE(f.OverUI(10, 100));
  EXPECT_TRUE(f.OverUI(174, 124));
  EXPECT_FALSE(f.OverUI(175, 100));
  EXPECT_EQ(Hints(f, hints, 10, 200), 157);
  EXPECT_FALSE(f.OverUI(12, 202));  // a bare row is not part of the interface for hit tests
  ASSERT_EQ(f.Ops(), 2);

  auto img = *gfx::Image::New(520, 260);
  f.Draw(img);
  auto hasColor = [&](Rect r, gfx::Color c) {
    for (int y = r.Y; y < r.Y + r.H; y++)
      for (int x = r.X; x < r.X + r.W; x++)
        if (img.At(x, y) == c) return true;
    return false;
  };
  EXPECT_EQ(img.At(11, 101), (gfx::Color{0, 0, 200, 255}));                   // badge
  EXPECT_EQ(img.At(15, 106), (gfx::Color{50, 50, 50, 255}));                  // key cap
  EXPECT_TRUE(hasColor({14 + 30, 104, 35, 17}, th->Color(Tone::Highlight)));  // lit label
  EXPECT_TRUE(hasColor({89 + 44, 104, 28, 17}, th->Color(Tone::Dim)));        // other label
  EXPECT_FALSE(hasColor({89 + 44, 104, 28, 17}, th->Color(Tone::Highlight)));
  EXPECT_TRUE(hasColor({10 + 3, 202, 21, 13}, th->Color(Tone::Text)));  // key name
  EXPECT_TRUE(hasColor({10 + 30, 202, 35, 13}, th->Color(Tone::Dim)));  // unlit row
  EXPECT_EQ(img.At(10 + 30 + 40, 190).A, 0);
}

}  // namespace
}  // namespace kestrel::ui
