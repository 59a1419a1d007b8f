#include "client/ui/widgets/tabs.hpp"

#include <gtest/gtest.h>

#include "client/ui/theme/testtheme.hpp"

namespace kestrel::ui {
namespace {

const gfx::Color tabC{20, 40, 20, 255}, activeC{40, 80, 40, 255};

// Test theme: 7 pixels a character, Padding 6, RowPad 2, Gap 4, line height 13: tabs are 19
// high; "one" and "two" are 21 wide, so the tabs are (6, 27, 33) and (41, 27, 33); "three"
// (35 wide) is (76, 27, 47).
class TabsTest : public ::testing::Test {
 protected:
  std::unique_ptr<Theme> th = [] {
    auto t = testing::testTheme();
    testing::addSlice(*t, "tab", 8, 8, 2, tabC);
    testing::addSlice(*t, "tab_active", 8, 8, 2, activeC);
    return t;
  }();
  const std::vector<std::string> names{"one", "two", "three"};
  // One row of tabs for one tick; answers whether the selection changed.
  bool run(int& sel, Input in, bool noKeys = false, Input** left = nullptr) {
    Frame f = NewFrame(th.get(), std::move(in), 520, 260);
    Window w = f.Window(WindowSpec{.X = 0, .Y = 0, .Width = 300});
    bool changed = Tabs(w, sel, names, {.NoKeys = noKeys});
    EXPECT_EQ(w.ContentY(), 27 + 19 + 4);
    w.End();
    if (left) {
      keep = detail::core(f).input;
      *left = keep.get();
    }
    img.Clear();
    f.Draw(img);
    return changed;
  }
  std::shared_ptr<Input> keep;
  gfx::Image img = *gfx::Image::New(200, 60);
};

TEST_F(TabsTest, ArrowKeysWrapAround) {
  struct Case {
    int sel;
    std::initializer_list<Key> keys;
    int want;
    bool changed;
  } cases[] = {
      {0, {Key::ArrowLeft}, 2, true},
      {2, {Key::ArrowRight}, 0, true},
      {1, {Key::ArrowLeft, Key::ArrowRight}, 1, false},
      {7, {Key::ArrowRight}, 2, true},  // (7 + 1) mod 3
      {7, {Key::ArrowLeft}, 0, true},   // (3 + 7 - 1) mod 3
      {-1, {Key::ArrowLeft}, 1, true},
      {-5, {Key::ArrowLeft}, 0, true},  // lands on a tab whatever the caller held
      {1, {}, 1, false},
  };
  for (const Case& c : cases) {
    int sel = c.sel;
    EXPECT_EQ(run(sel, NewInput(c.keys)), c.changed) << c.sel;
    EXPECT_EQ(sel, c.want) << c.sel;
  }

  // With the no-keys flag the arrows stay for other widgets.
  int sel = 0;
  Input* in = nullptr;
  EXPECT_FALSE(run(sel, NewInput({Key::ArrowLeft, Key::ArrowRight}), true, &in));
  EXPECT_TRUE(in->Pressed(Key::ArrowLeft) && in->Pressed(Key::ArrowRight));
}

TEST_F(TabsTest, ClickSelectsAndActiveTabIsDrawnWithItsImage) {
  int sel = 0;
  Input in;
  in.SetMouse(90, 30, true);  // on "three"
  EXPECT_TRUE(run(sel, in));
  EXPECT_EQ(sel, 2);
  EXPECT_EQ(img.At(90, 28), activeC);
  EXPECT_EQ(img.At(8, 28), tabC);
  EXPECT_EQ(img.At(40, 28).A, 255);  // the 2-pixel gap between tabs shows the panel
  EXPECT_NE(img.At(40, 28), tabC);
  // Names: highlight on the active tab, dim on the others.
  auto has = [&](int x0, int x1, gfx::Color c) {
    for (int y = 27; y < 46; y++)
      for (int x = x0; x < x1; x++)
        if (img.At(x, y) == c) return true;
    return false;
  };
  EXPECT_TRUE(has(76, 123, th->Color(Tone::Highlight)));
  EXPECT_TRUE(has(6, 39, th->Color(Tone::Dim)));
  EXPECT_FALSE(has(6, 39, th->Color(Tone::Highlight)));

  // A click on the selected tab is taken but changes nothing; one past the last tab is not.
  Input* left = nullptr;
  in.SetMouse(80, 30, true);
  EXPECT_FALSE(run(sel, in, false, &left));
  EXPECT_TRUE(left->ClickUsed());
  in.SetMouse(130, 30, true);
  EXPECT_FALSE(run(sel, in, false, &left));
  EXPECT_FALSE(left->ClickUsed());
  EXPECT_EQ(sel, 2);

  // A selection outside the names highlights no tab.
  sel = 5;
  run(sel, Input{});
  EXPECT_EQ(img.At(8, 28), tabC);
  EXPECT_EQ(img.At(90, 28), tabC);
}

TEST_F(TabsTest, NoNamesTakeNothing) {
  Frame f = NewFrame(th.get(), NewInput({Key::ArrowLeft}), 520, 260);
  Window w = f.Window(WindowSpec{.X = 0, .Y = 0, .Width = 300});
  int sel = 0;
  EXPECT_FALSE(Tabs(w, sel, {}));
  EXPECT_EQ(sel, 0);
  EXPECT_TRUE(f.In()->Pressed(Key::ArrowLeft));
  w.End();
}

}  // namespace
}  // namespace kestrel::ui
