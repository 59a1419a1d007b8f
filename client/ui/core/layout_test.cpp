#include "client/ui/core/layout.hpp"

#include <gtest/gtest.h>

#include "client/ui/core/window.hpp"
#include "client/ui/theme/testtheme.hpp"

namespace kestrel::ui {

void PrintTo(const Rect& r, std::ostream* os) {
  *os << "{" << r.X << ", " << r.Y << ", " << r.W << ", " << r.H << "}";
}
void PrintTo(const Placement& p, std::ostream* os) {
  *os << "{DX " << p.DX << " DY " << p.DY << " W " << p.W << " H " << p.H << " rolled " << p.Rolled
      << " " << p.RollDir << " " << p.RollW << "x" << p.RollH << "}";
}

namespace {

// Test theme: lineH 13, Padding 6, RowPad 2, Gap 4, Margin 8. A window's title bar is 21 high,
// its roll button the 15-pixel square at (x + w - 21, y + 3), a strip 27 wide. Screen 520 x 260.
struct Mouse {
  double x = 0, y = 0;
  bool click = false;  // the left button went down
  bool down = false;   // the left button is held
  bool right = false;  // the right button went down
};

class LayoutTest : public ::testing::Test {
 protected:
  std::unique_ptr<Theme> th = testing::testTheme();
  Layout layout;

  // Starts a tick with the layout attached.
  Frame begin(Mouse m = {}, std::initializer_list<Key> keys = {}) {
    Input in = NewInput(keys);
    in.MouseX = m.x;
    in.MouseY = m.y;
    in.Clicked = m.click;
    in.MouseDown = m.click || m.down;
    in.RightClicked = m.right;
    return NewFrame(th.get(), std::move(in), 520, 260, {.Layout = &layout});
  }

  // One managed window with content of the given height: 200 x (area + 37) when untouched.
  static Rect window(Frame& f, const std::string& id, double area = 163, WindowSpec s = {}) {
    s.ID = id;
    if (s.X == 0) s.X = 20;
    if (s.Y == 0) s.Y = 30;
    if (s.Width == 0) s.Width = 200;
    Window w = f.Window(s);
    w.Area(area);
    return w.End();
  }

  // A whole tick with one window "a".
  Rect tick(Mouse m = {}, WindowSpec s = {}) {
    Frame f = begin(m);
    Rect r = window(f, "a", 163, s);
    f.Finish();
    return r;
  }
};

TEST_F(LayoutTest, MoveByTitleBarKeepsThePlaceAcrossTicks) {
  EXPECT_EQ(tick(), (Rect{20, 30, 200, 200}));
  EXPECT_EQ(tick(), (Rect{20, 30, 200, 200}));
  EXPECT_TRUE(layout.Places.empty());  // an untouched window leaves no entry

  EXPECT_EQ(tick({50, 35, true}), (Rect{20, 30, 200, 200}));
  EXPECT_TRUE(layout.Busy());
  // While moving, no widget sees the click, the wheel or the mouse move.
  {
    Frame f = begin({80.5, 55, false, true});
    EXPECT_TRUE(f.In()->ClickUsed());
    EXPECT_FALSE(f.In()->MouseMoved);
    EXPECT_EQ(window(f, "a"), (Rect{50.5, 50, 200, 200}));
    f.Finish();
  }
  EXPECT_FALSE(layout.Changed());
  EXPECT_EQ(tick({300, 300}), (Rect{50.5, 50, 200, 200}));  // button up: the move ends
  EXPECT_FALSE(layout.Busy());
  EXPECT_TRUE(layout.Changed());
  EXPECT_FALSE(layout.Changed());
  EXPECT_EQ(layout.Places["a"], (Placement{.DX = 30.5, .DY = 20}));
  EXPECT_EQ(tick(), (Rect{50.5, 50, 200, 200}));
}

// The built rectangles name their windows by a lasting copy of the id: an id made for one tick
// only (and longer than a string holds in itself) still names the window in the next tick,
// where the move by its title bar reads it.
TEST_F(LayoutTest, IdsOutliveTheTextsTheyCameFrom) {
  auto tickWith = [&](Mouse m) {
    Frame f = begin(m);
    Rect r = window(f, std::string("inventory.backpack.") + "main");
    f.Finish();
    return r;
  };
  EXPECT_EQ(tickWith({}), (Rect{20, 30, 200, 200}));
  EXPECT_EQ(tickWith({50, 35, true, true}), (Rect{20, 30, 200, 200}));
  EXPECT_EQ(tickWith({80, 55, false, true}), (Rect{50, 50, 200, 200}));
  EXPECT_EQ(windowId(std::string("inventory.backpack.main")).data(),
            windowId("inventory.backpack.main").data());
  EXPECT_TRUE(windowId("").empty());
}

TEST_F(LayoutTest, ClickOnTheUpperOfTwoOverlappingWindowsMovesOnlyThatOne) {
  auto both = [&](Mouse m) {
    Frame f = begin(m);
    Rect a = window(f, "a", 163);
    Rect b = window(f, "b", 20, {.X = 100, .Y = 25});
    f.Finish();
    return std::pair{a, b};
  };
  both({});
  both({150, 35, true});
  auto [a, b] = both({160, 45, false, true});
  EXPECT_EQ(a, (Rect{20, 30, 200, 200}));
  EXPECT_EQ(b, (Rect{110, 35, 200, 57}));
}

TEST_F(LayoutTest, WindowIsHeldOnTheScreen) {
  layout.Places["a"] = Placement{.DX = 1000, .DY = -500};
  EXPECT_EQ(tick(), (Rect{320, 0, 200, 200}));
  EXPECT_EQ(layout.Places["a"], (Placement{.DX = 300, .DY = -30}));
  // The bottom clamp uses last tick's whole height once the window has been built.
  layout.Places["a"] = Placement{.DX = 0, .DY = 200};
  EXPECT_EQ(tick(), (Rect{20, 60, 200, 200}));
}

TEST_F(LayoutTest, ResizeByGrip) {
  struct Case {
    double minWidth;
    double dx, dy;
    Placement want;  // stored W and H
    Rect got;        // the window after the resize (content needs 200 high)
  } cases[] = {
      {0, 40.4, 20.6, {.W = 240, .H = 221}, {20, 30, 240, 221}},
      {0, -1000, -1000, {.W = 160, .H = 60}, {20, 30, 160, 200}},
      {250, -1000, 0, {.W = 250, .H = 200}, {20, 30, 250, 200}},
      {0, 1000, 1000, {.W = 504, .H = 244}, {16, 16, 504, 244}},
  };
  for (const Case& c : cases) {
    layout = Layout{};
    WindowSpec s{.MinWidth = c.minWidth};
    tick({}, s);
    // The grip is the 9-pixel square 11 pixels in from the bottom-right corner.
    tick({212, 222, true}, s);
    EXPECT_TRUE(layout.Busy());
    Rect r = tick({212 + c.dx, 222 + c.dy, false, true}, s);
    tick({}, s);
    EXPECT_EQ(layout.Size("a"), (std::pair{c.want.W, c.want.H})) << c.dx;
    EXPECT_EQ(tick({}, s), c.got) << c.dx;
    if (c.dx < 1000) {
      EXPECT_EQ(r, c.got) << c.dx;
    }
  }
}

TEST_F(LayoutTest, ResizingACentredWindowKeepsItsLeftEdge) {
  WindowSpec s{.X = -1};
  EXPECT_EQ(tick({}, s), (Rect{160, 30, 200, 200}));
  tick({352, 222, true}, s);
  tick({392, 222, false, true}, s);
  EXPECT_EQ(tick({}, s), (Rect{160, 30, 240, 200}));
  EXPECT_EQ(layout.Places["a"].DX, 20);
}

TEST_F(LayoutTest, SizedWindowIsAtLeastItsStoredHeightAndFlexesIntoIt) {
  layout.Places["a"] = Placement{.H = 240};
  Frame f = begin();
  Window w = f.Window({.X = 20, .Y = 10, .Width = 200, .ID = "a"});
  EXPECT_EQ(detail::wcore(w).minBottom, 250);
  EXPECT_EQ(detail::wcore(w).flex, 0);  // its natural height is not known yet
  w.Area(20);
  EXPECT_EQ(w.End().H, 240);
  EXPECT_EQ(w.DropArea().H, 240);
  f.Finish();
  Frame g = begin();
  Window w2 = g.Window({.X = 20, .Y = 10, .Width = 200, .ID = "a"});
  EXPECT_EQ(detail::wcore(w2).flex, 240 - 57);
  w2.End();
}

TEST_F(LayoutTest, WindowSizedBelowItsContentShrinksItsFlexibleText) {
  // Scrolled text of 20 lines asking for 10 rows: the window is 21 + 6 + 130 + 4 + 6 = 167 high
  // untouched. Stored 60 high, the text gives up rows down to 3 and the window ends at 76,
  // tick after tick (its natural height stays 167).
  const std::string text = "a b c d e f g h i j k l m n o p q r s t";
  auto build = [&] {
    Frame f = begin();
    Window w = f.Window({.X = 20, .Y = 10, .Width = 20, .ID = "a"});
    ScrollState st;
    w.ScrollText(st, text, Tone::Text, 10);
    Rect r = w.End();
    f.Finish();
    return r.H;
  };
  EXPECT_EQ(build(), 167);
  layout.Places["a"] = Placement{.H = 60};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(build(), 21 + 6 + 3 * 13 + 4 + 6) << i;
    EXPECT_EQ(layout.natural["a"], 167) << i;
  }
}

TEST_F(LayoutTest, RollUpEachWayAndBack) {
  struct Case {
    std::string dir;
    Rect rolled;
  } cases[] = {
      {"", {20, 30, 200, 21}},
      {"down", {20, 209, 200, 21}},  // the title bar where the bottom was
      {"left", {20, 30, 27, 200}},
      {"right", {193, 30, 27, 200}},  // the strip at the old right edge
  };
  for (const Case& c : cases) {
    layout = Layout{};
    if (!c.dir.empty()) layout.Places["a"].RollDir = c.dir;
    tick();
    Rect got = tick({205, 40, true});  // the roll button
    EXPECT_EQ(got, c.rolled) << c.dir;
    EXPECT_FALSE(layout.Busy()) << c.dir;  // the roll click starts no move
    EXPECT_TRUE(layout.Changed());
    EXPECT_EQ(layout.Places["a"],
              (Placement{.Rolled = true, .RollDir = c.dir, .RollW = 200, .RollH = 200}));
    EXPECT_EQ(tick(), c.rolled) << c.dir;
    {
      Frame f = begin();
      Window w = f.Window({.X = 20, .Y = 30, .Width = 200, .ID = "a"});
      EXPECT_EQ(detail::wcore(w).strip, c.dir == "left" || c.dir == "right") << c.dir;
      EXPECT_EQ(w.Bounds(), (Rect{c.rolled.X, c.rolled.Y, c.rolled.W, 21})) << c.dir;
      w.Text("content", Tone::Text);
      w.End();
      EXPECT_EQ(f.Ops(), 2) << c.dir;  // background with title, roll button: no content
      f.Finish();
    }
    // The roll button sits at the rolled window's top right.
    Rect again = tick({c.rolled.X + c.rolled.W - 15, c.rolled.Y + 5, true});
    EXPECT_EQ(again, (Rect{20, 30, 200, 200})) << c.dir;
    EXPECT_FALSE(layout.Places["a"].Rolled);
  }
}

TEST_F(LayoutTest, RollMenuChoosesTheDirection) {
  tick();
  // A right click on the roll button opens the menu, anchored below the button's right edge.
  Frame f = begin({205, 40, false, false, true});
  window(f, "a");
  EXPECT_FALSE(f.In()->RightClicked);
  ASSERT_TRUE(layout.menu);
  f.Finish();
  RollMenuRects m = rollMenuRects(f, *layout.menu);
  EXPECT_EQ(m.w, 12 * 7 + 12);  // "> Roll right" and the padding
  EXPECT_EQ(m.x, 214 - m.w);
  EXPECT_EQ(m.y, 49);
  EXPECT_EQ(m.h, 4 * 17 + 4);
  EXPECT_EQ(m.entries[1], (Rect{m.x + 2, 49 + 2 + 17, m.w - 4, 17}));
  ASSERT_EQ(detail::core(f).top.size(), 1u);

  // It marks the current direction: "Roll up" for a window never given one.
  auto img = *gfx::Image::New(520, 260);
  f.Draw(img);
  auto hasTone = [&](Rect r, Tone t) {
    for (int y = r.Y; y < r.Y + r.H; y++)
      for (int x = r.X; x < r.X + r.W; x++)
        if (img.At(x, y) == th->Color(t)) return true;
    return false;
  };
  EXPECT_TRUE(hasTone(m.entries[0], Tone::Highlight));
  EXPECT_FALSE(hasTone(m.entries[1], Tone::Highlight));
  EXPECT_TRUE(hasTone(m.entries[1], Tone::Text));

  // A click on "Roll left" sets the direction only, closes the menu and is taken.
  Rect left = m.entries[2];
  Frame g = begin({left.X + 5, left.Y + 5, true});
  EXPECT_FALSE(layout.menu);
  EXPECT_TRUE(g.In()->ClickUsed());
  EXPECT_TRUE(layout.Changed());
  EXPECT_EQ(window(g, "a"), (Rect{20, 30, 200, 200}));
  g.Finish();
  EXPECT_EQ(layout.Places["a"].RollDir, "left");

  // Escape closes it and is taken; a click outside closes it and changes nothing.
  tick({205, 40, false, false, true});
  ASSERT_TRUE(layout.menu);
  Frame e = begin({}, {Key::Escape});
  EXPECT_FALSE(layout.menu);
  EXPECT_FALSE(e.In()->Pressed(Key::Escape));
  window(e, "a");
  e.Finish();
  tick({205, 40, false, false, true});
  Frame o = begin({500, 250, true});
  EXPECT_FALSE(layout.menu);
  EXPECT_TRUE(o.In()->ClickUsed());
  EXPECT_FALSE(layout.Changed());
  EXPECT_EQ(layout.Places["a"].RollDir, "left");
}

TEST_F(LayoutTest, PiecesMoveOnlyInArrangeMode) {
  const Rect nat{100, 100, 40, 20};
  auto piece = [&](Mouse m) {
    Frame f = begin(m);
    auto [dx, dy] = PieceOffset(f, "p");
    Piece(f, "p", Rect{nat.X + dx, nat.Y + dy, nat.W, nat.H});
    Piece(f, "empty", Rect{0, 0, 0, 10});  // never recorded
    f.Finish();
    return std::tuple{dx, dy, f.Ops()};
  };
  piece({});
  EXPECT_EQ(piece({110, 105, true}), (std::tuple{0.0, 0.0, 0}));
  EXPECT_FALSE(layout.Busy());
  EXPECT_EQ(layout.last.size(), 1u);

  layout.Arrange = true;
  EXPECT_EQ(piece({110, 105, true}), (std::tuple{0.0, 0.0, 1}));  // highlighted
  EXPECT_TRUE(layout.Busy());
  EXPECT_EQ(piece({130, 125, false, true}), (std::tuple{20.0, 20.0, 1}));
  // The piece stays on the screen.
  EXPECT_EQ(piece({2000, -2000, false, true}), (std::tuple{380.0, -100.0, 1}));
  piece({});
  EXPECT_TRUE(layout.Changed());
  EXPECT_EQ(layout.Places["p"], (Placement{.DX = 380, .DY = -100}));
  EXPECT_EQ(layout.Places.count("empty"), 0u);

  layout.ResetPieces({"p"});
  EXPECT_TRUE(layout.Places.empty());
  EXPECT_TRUE(layout.Changed());
}

TEST_F(LayoutTest, NamelessPieceIsNeverHot) {
  // A piece without a name reported while an unmanaged window is being built: the window ends
  // later and lies above it, and its click does not start a move of the piece.
  layout.Arrange = true;
  auto build = [&](Mouse m) {
    Frame f = begin(m);
    Window w = f.Window({.X = 10, .Y = 10, .Width = 200});
    Piece(f, "", Rect{20, 20, 100, 100});
    w.Area(100);
    w.End();
    f.Finish();
    return f.In()->ClickUsed();
  };
  build({});
  EXPECT_FALSE(build({50, 50, true}));
  EXPECT_FALSE(layout.Busy());
}

TEST_F(LayoutTest, PieceHeldOnTheScreen) {
  struct Case {
    const char* name;
    Rect nat;
    Placement stored;
    std::pair<double, double> want;
  } cases[] = {
      {"past the bottom right", {100, 100, 40, 20}, {.DX = 900, .DY = 900}, {380, 140}},
      {"past the top left", {100, 100, 40, 20}, {.DX = -900, .DY = -900}, {-100, -100}},
      // Wider and taller than the screen: its top-left corner stays on the screen.
      {"larger than the screen", {50, 40, 600, 300}, {.DX = 30, .DY = -70}, {-50, -40}},
  };
  for (const Case& c : cases) {
    layout = Layout{};
    layout.Places["p"] = c.stored;
    std::pair<double, double> got;
    for (int i = 0; i < 2; i++) {  // the clamp needs last tick's natural rectangle
      Frame f = begin();
      got = PieceOffset(f, "p");
      Piece(f, "p", Rect{c.nat.X + got.first, c.nat.Y + got.second, c.nat.W, c.nat.H});
      f.Finish();
    }
    EXPECT_EQ(got, c.want) << c.name;
  }
}

TEST_F(LayoutTest, WindowAndPieceSharingAnIdReadTheirOwnEntries) {
  // A window "p" built before a piece "p": the piece is clamped by its own natural rectangle,
  // not by the window's (which has none and would hold the offset at 0 or more).
  layout.Places["p"] = Placement{.DX = -200};
  std::pair<double, double> got;
  for (int i = 0; i < 2; i++) {
    Frame f = begin();
    window(f, "p", 20, {.X = 200});
    got = PieceOffset(f, "p");
    Piece(f, "p", Rect{250 + got.first, 100 + got.second, 40, 20});
    f.Finish();
  }
  EXPECT_EQ(got.first, -200);
}

TEST_F(LayoutTest, ResetSizeAndAbsentLayout) {
  layout.Places["a"] = Placement{.DX = 5, .W = 300, .H = 90};
  layout.Places["p"] = Placement{.DX = 7};
  EXPECT_EQ(layout.Size("a"), (std::pair{300.0, 90.0}));
  EXPECT_EQ(layout.Size("never"), (std::pair{0.0, 0.0}));
  EXPECT_EQ(Size(nullptr, "a"), (std::pair{0.0, 0.0}));
  EXPECT_FALSE(Busy(nullptr));
  layout.Reset();
  EXPECT_TRUE(layout.Places.empty());
  EXPECT_TRUE(layout.Changed());

  // Without a layout pieces have no offset and nothing is recorded.
  Frame f = NewFrame(th.get(), NewInput(), 520, 260);
  EXPECT_EQ(PieceOffset(f, "p"), (std::pair{0.0, 0.0}));
  Piece(f, "p", Rect{1, 1, 5, 5});
  EXPECT_EQ(f.Ops(), 0);
}

TEST_F(LayoutTest, SavedArrangementRestores) {
  layout.Places["a"] = Placement{.DX = 30.5, .DY = 40, .W = 240, .H = 180};
  layout.Places["b"] = Placement{.DX = 1.0 / 3, .DY = 0.1 + 0.2};  // exact to the last bit
  layout.Places["tools \"x\""] =
      Placement{.DX = -3, .Rolled = true, .RollDir = "right", .RollW = 200, .RollH = 150};
  std::string saved = SavePlaces(layout);

  Layout back;
  back.Places["stale"] = Placement{.DX = 1};
  EXPECT_FALSE(RestorePlaces(back, saved));
  EXPECT_EQ(back.Places, layout.Places);

  // A restored window stands where it was left.
  layout = std::move(back);
  EXPECT_EQ(tick(), (Rect{50.5, 70, 240, 200}));  // the content needs 200

  for (const char* bad : {"", "{", "[1]", "null", R"({"a": {"DX": "far"}})", R"({"a": 3})",
                          R"({"a": {"W": 1e999}})"}) {
    Layout l;
    l.Places["keep"] = Placement{.DX = 1};
    Error err = RestorePlaces(l, bad);
    ASSERT_TRUE(err) << bad;
    EXPECT_EQ(err.message().rfind("ui: arrangement: json", 0), 0u) << err.message();
    EXPECT_EQ(l.Places.size(), 1u) << bad;
  }
}

// Restored numbers of any size put the window on the screen from its first tick and keep it
// there: offsets and sizes are held to what moving, resizing and rolling could give.
TEST_F(LayoutTest, RestoredHugeNumbersAreHeldToTheScreen) {
  ASSERT_FALSE(RestorePlaces(layout, R"({"a": {"DX": 1e300, "DY": -1e300}})"));
  Rect first = tick(), second = tick();
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, (Rect{320, 0, 200, 200}));

  ASSERT_FALSE(RestorePlaces(layout, R"({"a": {"W": 1e300, "H": 1e300}})"));
  Rect sized = tick();
  EXPECT_EQ(sized, tick());
  EXPECT_LE(sized.X + sized.W, 520);
  EXPECT_LE(sized.Y + sized.H, 260);

  struct Case {
    const char* dir;
    Rect want;
  } cases[] = {
      {"left", Rect{20, 16, 27, 244}},    // as tall as the tallest window may be, on the screen
      {"right", Rect{493, 16, 27, 244}},  // at the right end of a screen-wide window
      {"", Rect{20, 30, 200, 21}},
  };
  for (auto& c : cases) {
    ASSERT_FALSE(RestorePlaces(
        layout,
        std::string(R"({"a": {"Rolled": true, "RollW": 1e300, "RollH": 1e300, "RollDir": ")") +
            c.dir + "\"}}"));
    Rect r = tick();
    EXPECT_EQ(r, c.want) << c.dir;
    EXPECT_EQ(tick(), r) << c.dir;
  }
}

}  // namespace
}  // namespace kestrel::ui
