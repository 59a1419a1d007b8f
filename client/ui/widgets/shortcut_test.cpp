#include "client/ui/widgets/shortcut.hpp"

#include <gtest/gtest.h>

#include "client/icons/icons.hpp"
#include "client/ui/theme/testtheme.hpp"

namespace kestrel::ui {
namespace {

const gfx::Color buttonC{60, 10, 10, 255}, activeC{90, 10, 10, 255}, capC{50, 50, 50, 255};

// Test theme: 7 pixels a character, RowPad 2 (parts 4 apart), icons 16, line height 13:
// shortcuts are 4 + max(16, 17) = 21 high.
class ShortcutTest : public ::testing::Test {
 protected:
  std::unique_ptr<Theme> th = testing::testTheme();
  Frame frame(Input in = Input{}) { return NewFrame(th.get(), std::move(in), 520, 260); }
};

TEST_F(ShortcutTest, Size) {
  struct Case {
    ShortcutSpec spec;
    double w;
  } cases[] = {
      {{.Label = "Go"}, 14 + 2 * 4},  // a label alone: 2 x (2 + RowPad) wider
      {{.Icon = "heart", .Label = "Go"}, 4 + 16 + 4 + 14 + 4},
      {{.Icon = "nosuchicon", .Label = "Go"}, 14 + 2 * 4},  // no gap for an unknown icon
      {{.Icon = "coin", .Key = "F1", .Label = "Go"}, 4 + 20 + 24 + 18},
      {{}, 4},
  };
  for (const Case& c : cases) {
    auto [w, h] = ShortcutSize(*th, c.spec);
    EXPECT_EQ(w, c.w) << c.spec.Icon << c.spec.Key << c.spec.Label;
    EXPECT_EQ(h, 21);
  }
  // Item icons count as known icons.
  ASSERT_FALSE(icons::Init());
  ASSERT_FALSE(icons::Icons().empty());
  const std::string item = icons::Icons().begin()->first;
  EXPECT_EQ(ShortcutSize(*th, {.Icon = item}).first, 4 + 16 + 4);
}

TEST_F(ShortcutTest, ClicksHoverAndDrawing) {
  const ShortcutSpec spec{.Icon = "heart", .Key = "F1", .Label = "Go"};
  // At (10, 10): icon at 14, key cap at 34 (20 wide), label at 58.
  struct Case {
    bool disabled;
    double mx;
    bool click, clicked;
    gfx::Color face;
  } cases[] = {
      {false, 60, true, true, activeC},
      {false, 60, false, false, activeC},  // hovered without a click
      {false, 100, true, false, buttonC},  // outside
      {true, 60, true, false, buttonC},    // disabled: no click, no highlight
  };
  for (const Case& c : cases) {
    Input in = NewInput({Key::F1});
    in.SetMouse(c.mx, 15, c.click);
    Frame f = frame(in);
    ShortcutSpec s = spec;
    s.Disabled = c.disabled;
    auto [r, clicked] = Shortcut(f, 10, 10, s);
    EXPECT_EQ(r, (Rect{10, 10, 66, 21}));
    EXPECT_EQ(clicked, c.clicked) << c.mx << c.disabled;
    EXPECT_EQ(f.In()->ClickUsed(), c.clicked);
    EXPECT_TRUE(f.OverUI(60, 15));          // even a disabled shortcut blocks the world under it
    EXPECT_TRUE(f.In()->Pressed(Key::F1));  // the key on the cap is the caller's
    gfx::Image img = *gfx::Image::New(120, 40);
    f.Draw(img);
    EXPECT_EQ(img.At(11, 11), c.face);
    EXPECT_EQ(img.At(20, 20), (gfx::Color{255, 0, 255, 255}));  // the icon
    EXPECT_EQ(img.At(35, 12), capC);
    // The label is lit only while hovered.
    bool lit = false;
    for (int y = 10; y < 31; y++)
      for (int x = 58; x < 72; x++) lit = lit || img.At(x, y) == th->Color(Tone::Highlight);
    EXPECT_EQ(lit, c.face == activeC);
    // A disabled shortcut draws its key and label in the disabled tone, so it reads as off.
    const gfx::Color off = th->Color(Tone::Disabled);
    EXPECT_EQ(testing::boxOf(img, off, 34, 10, 54, 31).n > 0, c.disabled) << "key";
    EXPECT_EQ(testing::boxOf(img, off, 58, 10, 76, 31).n > 0, c.disabled) << "label";
  }
}

TEST_F(ShortcutTest, SameShortcutDrawsTheSameSteps) {
  const ShortcutSpec spec{.Icon = "heart", .Key = "F1", .Label = "Go"};
  auto build = [&](double mx, const ShortcutSpec& s) {
    Input in;
    in.SetMouse(mx, 15, false);
    Frame f = NewFrame(th.get(), std::move(in), 200, 100);
    Shortcut(f, 10, 10, s);
    return f;
  };
  const Frame base = build(100, spec);
  EXPECT_TRUE(build(100, spec).SameDrawing(base));
  EXPECT_FALSE(build(60, spec).SameDrawing(base));  // hovered
  ShortcutSpec other = spec;
  other.Label = "Stop";
  EXPECT_FALSE(build(100, other).SameDrawing(base));
}

}  // namespace
}  // namespace kestrel::ui
