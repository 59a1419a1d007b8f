#include "client/ui/widgets/grid.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "client/ui/theme/testtheme.hpp"
#include "client/ui/theme/text.hpp"
#include "client/ui/widgets/content_test.hpp"
#include "client/ui/widgets/slots.hpp"

namespace kestrel::ui {
namespace {

const gfx::Color slotC{11, 22, 33, 255}, highlightC{70, 70, 0, 255}, barC{80, 80, 80, 255},
    thumbC{160, 160, 160, 255};

// Test theme: lineH 13, Padding 6, Gap 4, Margin 8; slots 36 (pitch 38). A window at (0, 0)
// has its content at y 27 and its inner area from x 6; room = screen height - 41.
class GridTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::addSlice(*th, "slot", 24, 24, 6, slotC); }

  // A 212-wide window (inner width 200: five columns) on a screen with room for two rows.
  Frame frame(Input in = Input{}, int screenH = 141) {
    return NewFrame(th.get(), std::move(in), 400, screenH);
  }
  Window window(Frame& f, double width = 212) {
    return f.Window(WindowSpec{.X = 0, .Y = 0, .Width = width});
  }
  // Runs the window's content steps only.
  gfx::Image content(const Window& w) { return testing::windowContent(w, 400, 200); }
  std::vector<Cell> cells(int n) {
    std::vector<Cell> v(n);
    for (int i = 0; i < n; i++) v[i].Qty = i + 1;
    return v;
  }
  // The centre of visible cell i of a five-column grid.
  static double cx(int i) { return 6 + (i % 5) * 38 + 18; }
  static double cy(int i) { return 27 + (i / 5) * 38 + 18; }

  std::unique_ptr<Theme> th = testing::testTheme();
};

TEST_F(GridTest, LayoutFromSlotSize) {
  Frame f = frame();
  Window w = window(f);
  ListState st;
  EXPECT_EQ(Grid(w, st, cells(12), {}), -1);
  EXPECT_EQ(w.ContentY(), 27 + 2 * 38 + 4);  // two of the three rows fit
  auto img = content(w);
  // Cells 36 wide with 2 between them, five to a row; the selected cell 0 is lit.
  EXPECT_EQ(img.At(5, 26), highlightC);
  EXPECT_EQ(img.At(44, 27), slotC);
  EXPECT_EQ(img.At(79, 62), slotC);
  EXPECT_EQ(img.At(81, 40).A, 0);  // the gap between cells 1 and 2
  EXPECT_EQ(img.At(6 + 4 * 38, 27 + 38), slotC);
  EXPECT_EQ(img.At(6 + 5 * 38, 27).A, 0);  // no sixth column
  EXPECT_EQ(img.At(6, 27 + 2 * 38).A, 0);  // the third row is scrolled out

  // Column counts keep 8 pixels for the scrollbar, and never fall below one.
  struct Case {
    double width;
    double wantY;  // content cursor after a grid of 4 cells
  } cases[] = {
      {12 + 38 + 6 - 1, 27 + 2 * 38 + 4},   // just under one pitch + 6: one column, 4 rows, 2 fit
      {12 + 38 + 6 + 38, 27 + 2 * 38 + 4},  // two columns, two rows
      {12 + 4 * 38 + 6, 27 + 38 + 4},       // four columns: one row
      {20, 27 + 2 * 38 + 4},                // too narrow for a cell: still one column
  };
  for (const Case& c : cases) {
    Frame g = frame();
    Window v = window(g, c.width);
    ListState s;
    Grid(v, s, cells(4), {});
    EXPECT_EQ(v.ContentY(), c.wantY) << c.width;
  }
}

TEST_F(GridTest, RowRectFindsVisibleCells) {
  ListState st{.Selected = 11, .Scroll = 1};  // rows 1 and 2 shown
  {
    Frame f = frame();
    Window w = window(f);
    Grid(w, st, cells(12), {});
    EXPECT_EQ(st.Scroll, 1);
    EXPECT_FALSE(st.RowRect(4));  // scrolled out
    EXPECT_EQ(st.RowRect(5), (Rect{6, 27, 36, 36}));
    EXPECT_EQ(st.RowRect(11), (Rect{6 + 38, 27 + 38, 36, 36}));
    EXPECT_FALSE(st.RowRect(12));  // no such cell
  }
  // An empty grid lays out no cell, so the earlier rectangles are gone.
  Frame f = frame();
  Window w = window(f);
  Grid(w, st, {}, {});
  EXPECT_FALSE(st.RowRect(5));
}

TEST_F(GridTest, FlexibleHeightSetsTheVisibleRows) {
  // 30 cells in six rows with room for five (room 190); a window the user sized takes or gives
  // flexible height by whole pitches, from the previous tick's base row count when it has one.
  struct Case {
    double flex;
    std::vector<int> lastBases;
    int wantRows;
    double wantFlex, wantUsed;
  } cases[] = {
      {-2 * 38, {}, 3, 0, -2 * 38},        // made two pitches smaller than its content
      {38, {3}, 4, 0, -38},                // last tick's three rows and one pitch more
      {-9 * 38, {}, 3, -7 * 38, -2 * 38},  // never below three rows
  };
  for (const Case& c : cases) {
    Frame f = frame(NewInput({Key::ArrowDown}), 41 + 190);
    Window w = window(f);
    detail::wcore(w).flex = c.flex;
    detail::wcore(w).lastBases = c.lastBases;
    ListState st{.Selected = 5 * (c.wantRows - 1) + 2};  // the last visible row
    Grid(w, st, cells(30), {});
    EXPECT_EQ(w.ContentY(), 27 + c.wantRows * 38 + 4) << c.flex;
    EXPECT_EQ(detail::wcore(w).bases, std::vector<int>{5}) << c.flex;
    EXPECT_EQ(detail::wcore(w).flex, c.wantFlex) << c.flex;
    EXPECT_EQ(detail::wcore(w).flexUsed, c.wantUsed) << c.flex;
    // ArrowDown leaves the shown rows: the grid scrolls by one row.
    EXPECT_EQ(st.Scroll, 1) << c.flex;
    auto img = content(w);
    EXPECT_EQ(img.At(202, 27 + c.wantRows * 38 - 3), barC) << c.flex;
    EXPECT_EQ(img.At(202, 27 + c.wantRows * 38).A, 0) << c.flex;
  }
}

TEST_F(GridTest, PanesOfAnyWidthAndNoRoom) {
  // A pane far wider than any screen, or one whose width is not a number, still lays out
  // whole cells; a window with no room left shows one row.
  for (double lw : {1e300, std::nan(""), -50.0}) {
    Frame f = frame(NewInput({Key::ArrowDown}));
    Window w = window(f);
    auto [left, right] = w.Split(lw);
    ListState st{.Selected = 3};
    EXPECT_EQ(Grid(left, st, cells(12), {}), -1) << lw;
    EXPECT_GE(st.Selected, 3) << lw;
    EXPECT_LE(st.Selected, 11) << lw;
    w.Join(left, right);
    w.End();
  }
  Frame f = frame(Input{}, 30);
  Window w = window(f);
  ListState st;
  Grid(w, st, cells(12), {});
  EXPECT_EQ(w.ContentY(), 27 + 38 + 4);
}

TEST_F(GridTest, DrawsSlotsWithQuantitiesBadgesAndScrollbar) {
  std::vector<Cell> cs = cells(12);
  cs[6] = Cell{.Icon = "heart", .Qty = 7, .Badge = "Q", .Equipped = false, .Dim = true};
  Frame f = frame();
  Window w = window(f);
  ListState st{.Selected = 6, .Scroll = 1};
  Grid(w, st, cs, {});
  ASSERT_EQ(st.Scroll, 1);
  auto got = content(w);

  // The same picture from the slot drawing: rows 1 and 2, cell 6 lit above its slot.
  auto want = *gfx::Image::New(400, 200);
  for (int i = 0; i < 7; i++) {
    const Cell& c = cs[5 + i];
    drawSlot(want, *th, c.Icon, c.Qty, c.Badge, c.Equipped, c.Dim, 6 + (i % 5) * 38,
             27 + (i / 5) * 38);
  }
  th->nineSlice("row_highlight")->Draw(want, Rect{6 + 38 - 1, 27 - 1, 38, 38});
  th->nineSlice("scrollbar")->Draw(want, Rect{200, 27, 6, 74});
  const double t = 2 * 74.0 / 3;
  th->nineSlice("scroll_thumb")->Draw(want, Rect{200, 27 + (74 - t), 6, t});
  int diff = 0;
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 400; x++) diff += got.At(x, y) != want.At(x, y);
  EXPECT_EQ(diff, 0);
  // The quantity of cell 5 in the text tone at the bottom right of its slot, and the thumb at
  // the bottom of the bar.
  int qty = 0;
  for (int y = 27 + 36 - 13; y < 27 + 36; y++)
    for (int x = 6 + 18; x < 6 + 36; x++) qty += got.At(x, y) == th->Color(Tone::Text);
  EXPECT_GT(qty, 0);
  EXPECT_EQ(got.At(202, 100), thumbC);
  EXPECT_EQ(got.At(202, 30), barC);

  // Everything fits: no scrollbar; a selection out of view draws no highlight.
  Frame g = frame(Input{}, 400);
  Window v = window(g);
  ListState s{.Selected = 11};
  Grid(v, s, cells(3), {});
  EXPECT_EQ(s.Selected, 2);
  auto img = content(v);
  EXPECT_EQ(img.At(202, 30).A, 0);
  EXPECT_EQ(img.At(6 + 2 * 38, 27), highlightC);
}

TEST_F(GridTest, KeysMoveBothWays) {
  // 12 cells in rows of five, two rows shown.
  struct Case {
    int sel, scroll;
    Key key;
    int wantSel, wantScroll;
  } cases[] = {
      {4, 0, Key::ArrowRight, 5, 0},    // end of a row: on to the next row
      {11, 1, Key::ArrowRight, 11, 1},  // the very last cell stays
      {5, 0, Key::ArrowLeft, 4, 0},
      {0, 0, Key::ArrowLeft, 0, 0},
      {7, 0, Key::ArrowUp, 2, 0},
      {2, 0, Key::ArrowUp, 2, 0},  // nothing above
      {6, 1, Key::ArrowUp, 1, 0},  // scrolls up to show the row
      {3, 0, Key::ArrowDown, 8, 0},
      {6, 0, Key::ArrowDown, 11, 1},   // scrolls down to show the
                                       // row
      {11, 0, Key::ArrowDown, 11, 1},  // nothing below, but the row is brought into view
      {99, 0, Key::A, 11, 0},          // no move: clamped, not scrolled
      {-4, 7, Key::A, 0, 1},
  };
  for (const Case& c : cases) {
    Frame f = frame(NewInput({c.key}));
    Window w = window(f);
    ListState st{.Selected = c.sel, .Scroll = c.scroll};
    EXPECT_EQ(Grid(w, st, cells(12), {}), -1);
    EXPECT_EQ(st.Selected, c.wantSel) << c.sel << " " << static_cast<int>(c.key);
    EXPECT_EQ(st.Scroll, c.wantScroll) << c.sel << " " << static_cast<int>(c.key);
  }

  // Only the first arrow of a tick is taken.
  Frame f = frame(NewInput({Key::ArrowRight, Key::ArrowLeft}));
  Window w = window(f);
  ListState st{.Selected = 3};
  Grid(w, st, cells(12), {});
  EXPECT_EQ(st.Selected, 2);
  EXPECT_TRUE(f.In()->Pressed(Key::ArrowRight));
}

TEST_F(GridTest, EnterActivatesAndNoKeysIgnoresTheKeyboard) {
  for (Key k : {Key::Enter, Key::NumpadEnter}) {
    Frame f = frame(NewInput({Key::ArrowRight, k}));
    Window w = window(f);
    ListState st{.Selected = 2};
    EXPECT_EQ(Grid(w, st, cells(12), {}), 3);
  }
  Frame f = frame(NewInput({Key::ArrowRight, Key::Enter}));
  Window w = window(f);
  ListState st{.Selected = 2};
  EXPECT_EQ(Grid(w, st, cells(12), {.NoKeys = true}), -1);
  EXPECT_EQ(st.Selected, 2);
  EXPECT_TRUE(f.In()->Pressed(Key::Enter));
}

TEST_F(GridTest, ClicksSelectAndActivate) {
  auto click = [&](double x, double y, const GridOpts& opts, ListState& st, bool used = false) {
    Input in;
    in.SetMouse(x, y, true);
    in.clickUsed = used;
    Frame f = frame(std::move(in));
    Window w = window(f);
    int got = Grid(w, st, cells(12), opts);
    return std::make_pair(got, f.In()->ClickUsed());
  };
  ListState st;
  EXPECT_EQ(click(cx(7), cy(7), {}, st).first, 7);
  EXPECT_EQ(st.Selected, 7);

  st = ListState{.Scroll = 1};  // the first visible cell stands for cell 5
  EXPECT_EQ(click(cx(2), cy(2), {}, st).first, 7);

  st = ListState{};
  EXPECT_EQ(click(cx(4), cy(4), {.ClickSelects = true}, st).first, -1);
  EXPECT_EQ(st.Selected, 4);
  Frame f = frame(NewInput({Key::Enter}));
  Window w = window(f);
  EXPECT_EQ(Grid(w, st, cells(12), {.ClickSelects = true}), 4);

  st = ListState{};
  auto [got, used] = click(6 + 37, cy(0), {}, st);  // between two cells
  EXPECT_EQ(got, -1);
  EXPECT_FALSE(used);
  EXPECT_EQ(click(cx(3), cy(3), {}, st, true).first, -1);  // a click already used elsewhere
  EXPECT_EQ(st.Selected, 0);
}

TEST_F(GridTest, WheelScrollsWhereverThePointerIs) {
  struct Case {
    int scroll;
    double wheel;
    int want;
  } cases[] = {{0, -1, 1}, {1, 1, 0}, {1, -2, 1}, {0, 3, 0}};
  for (const Case& c : cases) {
    Input in;
    in.MouseX = 390, in.MouseY = 5;  // far from the grid
    in.Wheel = c.wheel;
    Frame f = frame(std::move(in));
    Window w = window(f);
    ListState st{.Scroll = c.scroll};
    Grid(w, st, cells(12), {});
    EXPECT_EQ(st.Scroll, c.want) << c.scroll << " " << c.wheel;
    EXPECT_EQ(f.In()->Wheel, c.wheel);  // left for other widgets
  }
}

TEST_F(GridTest, EmptyGridShowsItsText) {
  for (const char* text : {"", "no loot"}) {
    Frame f = frame();
    Window w = window(f);
    ListState st{.Selected = 5, .Scroll = 3};
    EXPECT_EQ(Grid(w, st, {}, {.Empty = text}), -1);
    EXPECT_EQ(st.Selected, 5);
    EXPECT_EQ(w.ContentY(), 27 + 13 + 4);
    auto want = *gfx::Image::New(400, 200);
    DrawText(want, *th, *text ? text : "(nothing here)", Tone::Disabled, 8, 27);
    auto got = content(w);
    int diff = 0, ink = 0;
    for (int y = 0; y < 200; y++)
      for (int x = 0; x < 400; x++)
        diff += got.At(x, y) != want.At(x, y), ink += got.At(x, y).A != 0;
    EXPECT_EQ(diff, 0) << text;
    EXPECT_GT(ink, 0) << text;
  }
}

TEST_F(GridTest, DragCallbackMayEmptyTheCells) {
  // Only a press on a cell asks for that cell's payload. The callback clears the very cells the
  // grid was given: the grid still draws this tick's.
  std::vector<Cell> cs = cells(12);
  std::vector<int> asked;
  GridOpts opts;
  opts.Drag = [&cs, &asked](int cell) -> std::optional<DragPayload> {
    asked.push_back(cell);
    cs.clear();
    cs.shrink_to_fit();
    return std::nullopt;
  };
  ListState st;
  {
    Frame f = frame();
    Window w = window(f);
    Grid(w, st, cs, opts);
    EXPECT_TRUE(asked.empty());
  }
  Input in;
  in.SetMouse(cx(7), cy(7), true);
  Frame f = frame(std::move(in));
  Window w = window(f);
  Grid(w, st, cs, opts);
  EXPECT_EQ(asked, std::vector<int>{7});
  EXPECT_TRUE(cs.empty());
  EXPECT_EQ(content(w).At(44, 27), slotC);
}

TEST_F(GridTest, DragOutAndDropIn) {
  Drag drag;
  GridOpts opts;
  opts.Drag = [](int cell) -> std::optional<DragPayload> {
    if (cell % 2 == 0) return std::nullopt;  // even cells cannot be picked up
    return DragPayload{.Kind = "item", .ID = std::to_string(cell), .Qty = cell};
  };
  ItemResult res;
  auto tick = [&](Input in, ListState& st, const GridOpts& o) {
    Frame f = frame(std::move(in));
    detail::core(f).drag = &drag;
    f.Begin();
    Window w = window(f);
    Grid(w, st, cells(12), o, res);
    w.End();
    f.Finish();
  };

  ListState st;
  Input press;
  press.SetMouse(cx(2), cy(2), true);
  tick(press, st, opts);
  EXPECT_FALSE(drag.candidate);
  press.SetMouse(cx(3), cy(3), true);
  tick(press, st, opts);
  ASSERT_TRUE(drag.candidate);
  EXPECT_EQ(drag.candidate->ID, "3");
  EXPECT_EQ(st.Selected, 3);  // the same press also selects
  Input move;
  move.SetMouse(cx(3) + 5, cy(3), false);
  move.SetButton(true, false);
  tick(move, st, opts);
  ASSERT_TRUE(drag.active);
  EXPECT_EQ(drag.active->ID, "3");

  // Dropped on a cell: with the grid scrolled by a row, visible cell 4 is cell 9.
  RowDrop drop{.Accepts = [](int cell, const DragPayload&) { return cell != 8; }};
  GridOpts target{.Drop = &drop};
  ListState other{.Scroll = 1};
  Input hover;
  hover.SetMouse(cx(4), cy(4), false);
  hover.SetButton(true, false);
  tick(hover, other, target);
  EXPECT_EQ(res.DroppedOn, -1);
  EXPECT_FALSE(res.Dropped);
  EXPECT_TRUE(drag.active);
  Input refused;  // cell 8 says no: the payload is left loose
  refused.SetMouse(cx(3), cy(3), false);
  refused.SetButton(false, true);
  tick(refused, other, target);
  EXPECT_EQ(res.DroppedOn, -1);
  EXPECT_FALSE(res.Dropped);
  ASSERT_TRUE(drag.loose);

  drag.loose.reset();
  drag.active = DragPayload{.ID = "3"};
  Input release;
  release.SetMouse(cx(4), cy(4), false);
  release.SetButton(false, true);
  tick(release, other, target);
  EXPECT_EQ(res.DroppedOn, 9);
  ASSERT_TRUE(res.Dropped);
  EXPECT_EQ(res.Dropped->ID, "3");
  EXPECT_FALSE(drag.active);
  EXPECT_FALSE(drag.loose);
}

TEST_F(GridTest, SameCellsDrawTheSameSteps) {
  // The grid keeps copies of what it shows: built again from equal cells its steps compare
  // equal, and a changed cell or selection makes them differ.
  auto build = [&](const std::vector<Cell>& cs, int selected) {
    Frame f = frame();
    Window w = window(f);
    ListState st;
    st.Selected = selected;
    Grid(w, st, cs, GridOpts{.NoKeys = true});
    w.End();
    return f;
  };
  std::vector<Cell> cs = cells(12);
  const Frame base = build(cs, 0);
  EXPECT_TRUE(build(cs, 0).SameDrawing(base));
  EXPECT_FALSE(build(cs, 1).SameDrawing(base));
  cs[3].Icon = "heart";
  EXPECT_FALSE(build(cs, 0).SameDrawing(base));
  EXPECT_TRUE(build({}, 0).SameDrawing(build({}, 0)));  // the text of an empty grid
}

}  // namespace
}  // namespace kestrel::ui
