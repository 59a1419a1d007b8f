#include "client/ui/widgets/toolbar.hpp"

#include <gtest/gtest.h>

#include "client/ui/theme/testtheme.hpp"

namespace kestrel::ui {
namespace {

// Test theme: 7 pixels a character, Padding 6, RowPad 2, Gap 4; toolbar rows are 19 high and
// start at x 6, y 27 in a window at (0, 0).
class ToolbarTest : public ::testing::Test {
 protected:
  std::unique_ptr<Theme> th = testing::testTheme();
  void TearDown() override { PendingPick.clear(); }
  Frame frame(Input in = Input{}) { return NewFrame(th.get(), std::move(in), 520, 260); }
  Window window(Frame& f) { return f.Window(WindowSpec{.X = 0, .Y = 0, .Width = 400}); }
};

TEST_F(ToolbarTest, KeyLabels) {
  struct Case {
    Key key;
    const char* want;
  } cases[] = {{Key::Delete, "Del"},      {Key::Escape, "Esc"},  {Key::Digit5, "5"},
               {Key::Numpad5, "Numpad5"}, {Key::Enter, "Enter"}, {Key::Q, "Q"}};
  for (auto& c : cases) EXPECT_EQ(KeyLabel(c.key), c.want);
}

TEST_F(ToolbarTest, ButtonsLayOutAndAnswerClicks) {
  Input in;
  in.SetMouse(100, 30, true);  // on the second button
  Frame f = frame(in);
  Window w = window(f);
  Toolbar tb(w);
  // "Quit (Q)" is 8 characters: 56 + 12 wide, and 19 high.
  EXPECT_FALSE(tb.KeyButton("Quit", Key::Q));
  EXPECT_EQ(tb.Last(), (Rect{6, 27, 68, 19}));
  EXPECT_TRUE(tb.KeyButton("Quit", Key::Escape));  // "Quit (Esc)", 82 wide
  EXPECT_FALSE(f.In()->TakeClick());
  EXPECT_EQ(tb.Room(), 394 - (78 + 82 + 4));
  tb.End();
  EXPECT_EQ(w.ContentY(), 27 + 19 + 4);
  EXPECT_EQ(w.End().H, 56);
}

TEST_F(ToolbarTest, KeyButtonsAndTheirKeys) {
  // An enabled key button takes its key; a disabled one leaves it for others.
  Frame f = frame(NewInput({Key::P, Key::R}));
  Window w = window(f);
  Toolbar tb(w);
  EXPECT_FALSE(tb.KeyButton("Play anyway", Key::P, {.Disabled = true}));
  EXPECT_TRUE(f.In()->Pressed(Key::P));
  EXPECT_TRUE(tb.KeyButton("Retry", Key::R));
  EXPECT_FALSE(f.In()->Pressed(Key::R));
  tb.End();
  w.End();

  // While typing, and in the tick after, keys do not press key buttons; clicks still do.
  for (bool typing : {true, false}) {
    Input in = NewInput({Key::R});
    (typing ? in.Typing : in.WasTyping) = true;
    in.SetMouse(10, 30, true);
    Frame g = frame(in);
    Window gw = window(g);
    Toolbar t(gw);
    EXPECT_TRUE(t.KeyButton("Retry", Key::R));
    EXPECT_TRUE(g.In()->Pressed(Key::R));
    EXPECT_FALSE(t.KeyButton("Other", Key::R));
    t.End();
    gw.End();
  }
}

TEST_F(ToolbarTest, PendingPickPressesByLabel) {
  Frame f = frame();
  Window w = window(f);
  Toolbar tb(w);
  PendingPick = "RE";
  EXPECT_FALSE(tb.Button("Quit"));
  EXPECT_EQ(PendingPick, "RE");
  EXPECT_FALSE(tb.Button("Retry", {.Disabled = true}));  // a disabled button never asks
  EXPECT_TRUE(tb.KeyButton("  Retry ", Key::R));
  EXPECT_TRUE(PendingPick.empty());
  tb.End();
  w.End();
}

// Pick by label folds case across Unicode (simple case folding), not only ASCII.
TEST_F(ToolbarTest, PendingPickFoldsUnicodeCase) {
  struct Case {
    const char* pick;
    const char* label;
    bool picked;
  } cases[] = {
      {"\u00e9quipage", "\u00c9quipage", true},  // équipage / Équipage
      {"\u03a3\u03a4\u039f", "\u03c3\u03c4\u03bf\u03bb\u03bf\u03c2", true},  // ΣΤΟ / στολος
      {"\u0434\u0432\u0435\u0440\u044c", "\u0414\u0412\u0415\u0420\u042c", true},  // дверь
      {"stra\u00dfe", "STRA\u1E9EE", true},  // ß and capital ẞ fold alike
      {"\u00e9quipage", "Equipage", false},  // accents still count
  };
  for (auto& c : cases) {
    Frame f = frame();
    Window w = window(f);
    Toolbar tb(w);
    PendingPick = c.pick;
    EXPECT_EQ(tb.Button(c.label), c.picked) << c.pick << " " << c.label;
    tb.End();
    w.End();
    PendingPick.clear();
  }
}

TEST_F(ToolbarTest, DropdownOpensPicksAndCloses) {
  std::vector<std::string> labels = {"Alpha", "Beta", "Gamma"};
  DropdownState st;
  int sel = 0;
  auto tick = [&](Input in) {
    Frame f = frame(in);
    Window w = window(f);
    Toolbar tb(w);
    bool changed = tb.Dropdown(st, sel, labels);
    tb.End();
    w.End();
    return changed;
  };
  Input open;
  open.SetMouse(10, 30, true);
  EXPECT_FALSE(tick(open));
  EXPECT_TRUE(st.Open);
  // Entries lie below the 19-high box, inset by the padding: entry i at y 27 + 19 + 6 + 17 i.
  EXPECT_FALSE(tick(NewInput({Key::ArrowDown})));
  EXPECT_EQ(st.Hover, 1);
  tick(NewInput({Key::ArrowDown, Key::ArrowUp}));  // ArrowUp is asked first and wins
  EXPECT_EQ(st.Hover, 0);
  tick(NewInput({Key::ArrowDown}));
  EXPECT_TRUE(tick(NewInput({Key::Enter})));
  EXPECT_EQ(sel, 1);
  EXPECT_FALSE(st.Open);

  tick(open);
  Input away;
  away.SetMouse(300, 200, true);
  EXPECT_FALSE(tick(away));  // a click outside closes without a change
  EXPECT_FALSE(st.Open);

  // A selection out of range still opens.
  sel = 7;
  tick(open);
  EXPECT_TRUE(st.Open);
  tick(NewInput({Key::Escape}));
  EXPECT_FALSE(st.Open);
  EXPECT_EQ(sel, 7);
}

TEST_F(ToolbarTest, PointerLightsAndPicksDropdownEntries) {
  std::vector<std::string> labels = {"Alpha", "Beta", "Gamma"};
  DropdownState st{.Open = true, .Hover = 0};
  int sel = 0;
  auto tick = [&](Input in, gfx::Image* img = nullptr) {
    Frame f = frame(in);
    Window w = window(f);
    Toolbar tb(w);
    bool changed = tb.Dropdown(st, sel, labels);
    tb.End();
    w.End();
    if (img) f.Draw(*img);
    return changed;
  };
  const double entryY = 27 + 19 + 6;  // entry i spans entryY + 17 i, 17 high
  Input over;
  over.SetMouse(30, entryY + 2 * 17 + 3, false);
  auto img = *gfx::Image::New(400, 120);
  EXPECT_FALSE(tick(over, &img));
  EXPECT_EQ(st.Hover, 2);
  EXPECT_TRUE(st.Open);
  // The lit entry lies inside the panel by the padding: x 12 to 60 (box 61 wide), y 86 to 102.
  testing::Box lit = testing::boxOf(img, {70, 70, 0, 255});
  EXPECT_EQ(lit.X0, 12);
  EXPECT_EQ(lit.X1, 60);
  EXPECT_EQ(lit.Y0, entryY + 2 * 17);
  EXPECT_EQ(lit.Y1, entryY + 3 * 17 - 1);

  // A pointer at rest leaves the arrow keys in charge.
  Input up = NewInput({Key::ArrowUp});
  up.MouseX = over.MouseX, up.MouseY = over.MouseY;
  tick(up);
  EXPECT_EQ(st.Hover, 1);

  // The padding above the first entry is not an entry; a click there closes without a pick.
  Input gap;
  gap.SetMouse(30, entryY - 2, false);
  tick(gap);
  EXPECT_EQ(st.Hover, 1);

  Input click;
  click.SetMouse(30, entryY + 2 * 17 + 3, true);
  EXPECT_TRUE(tick(click));
  EXPECT_EQ(sel, 2);
  EXPECT_FALSE(st.Open);
}

TEST_F(ToolbarTest, OpenDropdownOverALaterWindowTakesItsClick) {
  std::vector<std::string> labels = {"Alpha", "Beta", "Gamma"};
  DropdownState st{.Open = true};
  int sel = 0;
  Layout layout;
  // Last tick a second window lay over the dropdown's entries.
  layout.cur = {builtRect{"", Rect{0, 0, 400, 60}}, builtRect{"", Rect{0, 60, 400, 100}}};
  Input in;
  in.SetMouse(20, 27 + 19 + 6 + 2 * 17 + 5, true);  // on entry 2, inside the second window
  Frame f = frame(in);
  detail::core(f).layout = &layout;
  f.Begin();
  Window w = window(f);
  EXPECT_FALSE(f.In()->Clicked);
  Toolbar tb(w);
  EXPECT_TRUE(tb.Dropdown(st, sel, labels));
  EXPECT_EQ(sel, 2);
  EXPECT_FALSE(f.In()->Clicked);  // held back again for the rest of this window
  tb.End();
  w.End();
  Window other = f.Window(WindowSpec{.X = 0, .Y = 60, .Width = 400});
  EXPECT_TRUE(f.In()->Clicked);
  EXPECT_FALSE(f.In()->TakeClick());  // but the dropdown has taken it
  other.End();
}

TEST_F(ToolbarTest, OpenListLiesAboveLaterWindowsAndAnyClickClosesIt) {
  std::vector<std::string> labels = {"Alpha", "Beta", "Gamma"};
  DropdownState st{.Open = true, .Hover = 2};
  int sel = 0;
  Frame f = frame();
  Window w = window(f);
  Toolbar tb(w);
  EXPECT_FALSE(tb.Dropdown(st, sel, labels));
  tb.End();
  w.End();
  f.Window(WindowSpec{.X = 0, .Y = 60, .Width = 400}).End();
  auto img = *gfx::Image::New(400, 120);
  f.Draw(img);
  // Entry 2 (lit) spans x 12 to 60 and y 86 to 102, inside the window ended later.
  EXPECT_EQ(img.At(60, 90), (gfx::Color{70, 70, 0, 255}));

  // Enter closes the list first; a click in the same tick is still taken by the list.
  Input in = NewInput({Key::Enter});
  in.SetMouse(300, 200, true);
  Frame g = frame(in);
  Window gw = window(g);
  Toolbar gt(gw);
  EXPECT_TRUE(gt.Dropdown(st, sel, labels));
  EXPECT_EQ(sel, 2);
  EXPECT_FALSE(st.Open);
  EXPECT_FALSE(g.In()->TakeClick());
  gt.End();
  gw.End();
}

TEST_F(ToolbarTest, SearchBox) {
  PromptState st;
  auto tick = [&](Input in, double* boxW = nullptr) {
    Frame f = frame(in);
    Window w = window(f);
    Toolbar tb(w);
    bool changed = tb.Search(st, "Search", 0);
    if (boxW) *boxW = tb.Last().W;
    tb.End();
    w.End();
    return changed;
  };
  double width = 0;
  Input ctrlF = NewInput({Key::F});
  ctrlF.SetHeld({Key::ControlLeft});
  ctrlF.SetChars(U"f");
  EXPECT_FALSE(tick(ctrlF, &width));
  EXPECT_EQ(width, 388);  // the room of the row
  EXPECT_TRUE(st.Focused);
  EXPECT_TRUE(st.Text.empty());

  Input typed;
  typed.SetChars(U"ab\u00A0\u00AD\u200Bc");
  EXPECT_TRUE(tick(typed));
  EXPECT_EQ(st.Text, U"abc");
  EXPECT_TRUE(tick(NewInput({Key::Backspace})));
  EXPECT_EQ(st.Text, U"ab");
  Input many;
  many.SetChars(std::u32string(40, U'x'));
  tick(many);
  EXPECT_EQ(st.Text.size(), 32u);
  EXPECT_FALSE(tick(NewInput({Key::Escape})));
  EXPECT_FALSE(st.Focused);
  EXPECT_EQ(st.Text.size(), 32u);

  st.Text.clear();
  EXPECT_FALSE(tick(NewInput({Key::Backspace})));  // unfocused: not typed into
  Input click;
  click.SetMouse(20, 30, true);
  tick(click);
  EXPECT_TRUE(st.Focused);
  EXPECT_FALSE(tick(NewInput({Key::Backspace})));  // nothing to delete
  click.SetMouse(20, 200, true);
  tick(click);
  EXPECT_FALSE(st.Focused);
}

// Buttons, an open dropdown with icons and a focused search box recorded twice with the same
// values give equal steps; another entry lit in the open list does not.
TEST_F(ToolbarTest, SameToolbarRecordsEqualSteps) {
  const std::vector<std::string> labels = {"One", "Two", "Three"}, icons = {"a", "b", "c"};
  PromptState search{.Text = U"caf\u00e9", .Focused = true};
  auto build = [&](Frame& f, int hover) {
    DropdownState st{.Open = true, .Hover = hover};
    int sel = 0;
    Window w = window(f);
    Toolbar tb(w);
    tb.Button("Plain", {.Active = true});
    tb.KeyButton("Quit", Key::Q);
    tb.IconDropdown(st, sel, labels, icons);
    tb.Search(search, "find", 80);
    tb.End();
    w.End();
  };
  Frame a = frame(), b = frame(), c = frame();
  build(a, 1);
  build(b, 1);
  build(c, 2);
  EXPECT_EQ(detail::core(a).top.size(), 1u);  // the open list, above every window
  EXPECT_TRUE(b.SameDrawing(a));
  EXPECT_FALSE(c.SameDrawing(a));
}

}  // namespace
}  // namespace kestrel::ui
