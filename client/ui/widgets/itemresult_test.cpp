#include "client/ui/widgets/itemresult.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/ui/core/drag.hpp"
#include "client/ui/theme/testtheme.hpp"
#include "client/ui/widgets/grid.hpp"
#include "client/ui/widgets/list.hpp"
#include "client/ui/widgets/paperdoll.hpp"
#include "client/ui/widgets/slots.hpp"
#include "client/ui/widgets/tabs.hpp"

namespace kestrel::ui {
namespace {

double midX(Rect r) {
  return r.X + r.W / 2;
}
double midY(Rect r) {
  return r.Y + r.H / 2;
}

class ItemResultTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::addSlice(*th, "slot", 24, 24, 6, gfx::Color{11, 22, 33, 255}); }

  // One tick with the pointer at (x, y): held keeps the button down, click releases it there.
  // build runs inside a window at the top-left corner.
  void tick(double x, double y, bool held, bool click, const std::function<void(Window&)>& build) {
    Input in;
    in.SetMouse(x, y, click);
    if (held) in.SetButton(true, false);
    f = NewFrame(th.get(), std::move(in), 600, 400, FrameParts{.Drag = &drag});
    Window w = f.Window(WindowSpec{.X = 0, .Y = 0, .Width = 260});
    build(w);
    w.End();
  }

  std::unique_ptr<Theme> th = testing::testTheme();
  Frame f;
  Drag drag;
};

TEST_F(ItemResultTest, EveryItemWidgetReportsHoverAndActivation) {
  // Per family: how to build it in its result form, which item the pointer goes to, and the
  // rectangle of that item as the widget's own older answers give it (built with the pointer
  // away). Then, over that item: hovered with its rectangle and nothing activated; the same
  // while a payload is dragged: nothing hovered; a click: activated (and still hovered); the
  // pointer away: nothing.
  ListState listSt, gridSt;
  PaperdollState dollSt;
  int tab = 0;
  const std::vector<Row> rows = {{.Label = "bow"}, {.Label = "arrows"}, {.Label = "rope"}};
  const std::vector<Cell> cells(6, Cell{.Icon = "heart"});
  const std::vector<SlotSpec> belt = {{.Key = "1"}, {.Key = "2"}, {.Key = "3"}};
  const std::vector<Socket> sockets = {{.X = 8, .Y = 0}, {.X = 2.5, .Y = 10}, {.X = 13.5, .Y = 10}};
  const PaperdollOpts dollOpts{.Height = 36 + 30 * 4};
  const std::vector<std::string> names = {"Buy", "Sell", "Trade"};

  struct Family {
    const char* name;
    int target;
    std::function<Rect(Window&)> probe;  // the target's rectangle by the older API
    std::function<void(Window&, ItemResult&)> build;
  };
  const std::vector<Family> families = {
      {"list", 1,
       [&](Window& w) {
         List(w, listSt, rows, {});
         return listSt.RowRect(1).value_or(Rect{});
       },
       [&](Window& w, ItemResult& r) { List(w, listSt, rows, {}, r); }},
      {"grid", 4,
       [&](Window& w) {
         Grid(w, gridSt, cells, {});
         return gridSt.RowRect(4).value_or(Rect{});
       },
       [&](Window& w, ItemResult& r) { Grid(w, gridSt, cells, {}, r); }},
      {"slots", 2,
       [&](Window& w) {
         const double s = SlotSize(w.theme());
         const Rect r{w.ContentX() + 2 * (s + 2), w.ContentY(), s, s};
         Slots(w, belt);
         return r;
       },
       [&](Window& w, ItemResult& r) { Slots(w, belt, r); }},
      {"paperdoll", 2,
       [&](Window& w) {
         const PaperdollResult got = Paperdoll(w, dollSt, sockets, dollOpts);
         return got.Slots.size() == 3 ? got.Slots[2] : Rect{};
       },
       [&](Window& w, ItemResult& r) { Paperdoll(w, dollSt, sockets, dollOpts, r); }},
      {"tabs", 1,
       [&](Window& w) {
         const double P = w.pad(), first = w.theme().TextWidth(names[0]) + 2 * P;
         const Rect r{w.ContentX() + first + 2, w.ContentY(), w.theme().TextWidth(names[1]) + 2 * P,
                      2 * w.theme().Spacing.RowPad + w.lineH() + 2};
         Tabs(w, tab, names);
         return r;
       },
       [&](Window& w, ItemResult& r) { Tabs(w, tab, names, {}, r); }},
  };

  for (const Family& fam : families) {
    SCOPED_TRACE(fam.name);
    Rect want{};
    tick(-50, -50, false, false, [&](Window& w) { want = fam.probe(w); });
    ASSERT_GT(want.W, 0);
    const double x = midX(want), y = midY(want);
    ItemResult r;

    tick(x, y, false, false, [&](Window& w) { fam.build(w, r); });
    EXPECT_EQ(r.Hovered, fam.target);
    EXPECT_EQ(r.HoveredRect, want);
    EXPECT_EQ(r.Activated, -1);
    EXPECT_FALSE(r);

    drag = Drag{};
    drag.active = DragPayload{.Kind = "item", .ID = "x"};
    tick(x, y, true, false, [&](Window& w) { fam.build(w, r); });
    EXPECT_TRUE(drag.active);
    EXPECT_EQ(r.Hovered, -1);
    EXPECT_EQ(r.HoveredRect, Rect{});
    drag = Drag{};

    tick(x, y, false, true, [&](Window& w) { fam.build(w, r); });
    EXPECT_EQ(r.Activated, fam.target);
    EXPECT_TRUE(r);
    EXPECT_EQ(r.Hovered, fam.target);

    tick(-50, -50, false, false, [&](Window& w) { fam.build(w, r); });
    EXPECT_EQ(r.Hovered, -1);
    EXPECT_EQ(r.Activated, -1);
  }
}

TEST_F(ItemResultTest, SortHeaderAndDropReachTheListResult) {
  ListState st;
  const std::vector<Row> rows = {{.Label = "bow", .Cells = {"3"}},
                                 {.Label = "rope", .Cells = {"9"}}};
  std::vector<int> sorted;
  ListOpts opts{.Columns = {{.Title = "Item"}, {.Title = "Price", .At = 0.6}},
                .SortBy = [&](int c) { sorted.push_back(c); }};
  ItemResult r;
  tick(-50, -50, false, false, [&](Window& w) { List(w, st, rows, opts, r); });
  const Rect row0 = st.RowRect(0).value_or(Rect{});
  ASSERT_GT(row0.W, 0);
  EXPECT_EQ(r.SortClicked, -1);
  // The headers stand right above the first row; the second column starts at 0.6 of the width.
  tick(row0.X + row0.W * 0.8, row0.Y - 3, false, true,
       [&](Window& w) { List(w, st, rows, opts, r); });
  EXPECT_EQ(sorted, std::vector<int>{1});
  EXPECT_EQ(r.SortClicked, 1);
  EXPECT_EQ(r.Activated, -1);

  // A drop on row 1: Dropped is set in the tick of the release only.
  std::vector<int> landed;
  RowDrop drop{.Accepts = [](int, const DragPayload&) { return true; },
               .Dropped = [&](int row, const DragPayload&) { landed.push_back(row); }};
  ListOpts dropOpts{.Drop = &drop};
  tick(-50, -50, false, false, [&](Window& w) { List(w, st, rows, dropOpts, r); });
  const Rect row1 = st.RowRect(1).value_or(Rect{});  // without headers the rows move up
  ASSERT_GT(row1.W, 0);
  drag = Drag{};
  drag.active = DragPayload{.Kind = "item", .ID = "x"};
  tick(midX(row1), midY(row1), true, false, [&](Window& w) { List(w, st, rows, dropOpts, r); });
  EXPECT_FALSE(r.Dropped);
  Input release;
  release.SetMouse(midX(row1), midY(row1), false);
  release.SetButton(false, true);
  f = NewFrame(th.get(), std::move(release), 600, 400, FrameParts{.Drag = &drag});
  {
    Window w = f.Window(WindowSpec{.X = 0, .Y = 0, .Width = 260});
    List(w, st, rows, dropOpts, r);
    w.End();
  }
  EXPECT_EQ(landed, std::vector<int>{1});
  EXPECT_TRUE(r.Dropped);
  EXPECT_EQ(r.SortClicked, -1);
}

TEST_F(ItemResultTest, TooltipAttachesToTheHoveredItem) {
  // The tooltip of the hovered slot, in one call, is the same panel Tooltip shows for its lines;
  // nothing hovered, an item without lines, or a drag shows none.
  const std::vector<SlotSpec> belt = {{.Key = "1"}, {.Key = "2"}, {.Key = "3"}};
  const std::vector<std::vector<TooltipLine>> tips = {
      {{"Rod"}}, {{"A much longer lantern line"}, {"second", Tone::Dim}}};
  const double s = SlotSize(*th);
  auto slotMid = [&](int i) { return 6 + i * (s + 2) + s / 2; };

  struct Case {
    const char* name;
    double x;
    bool dragging;
    bool shown;
    int lines;  // the index into tips whose panel is expected
  };
  const Case cases[] = {
      {"over slot 1", slotMid(1), false, true, 1},
      {"over slot 0", slotMid(0), false, true, 0},
      {"over slot 2 without lines", slotMid(2), false, false, -1},
      {"beside the slots", 200, false, false, -1},
      {"over slot 1 while dragging", slotMid(1), true, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drag = Drag{};
    if (c.dragging) drag.active = DragPayload{.ID = "x"};
    ItemResult over;
    double y = 0;
    tick(c.x, 1000, c.dragging, false, [&](Window& w) { y = w.ContentY() + s / 2; });
    tick(c.x, y, c.dragging, false, [&](Window& w) { Slots(w, belt, over); });
    const size_t topBefore = detail::core(f).top.size();
    EXPECT_EQ(Tooltip(f, over, tips), c.shown);
    if (!c.shown) {
      EXPECT_EQ(detail::core(f).top.size(), topBefore);
      EXPECT_EQ(f.TooltipRect(), Rect{});
      continue;
    }
    EXPECT_GT(detail::core(f).top.size(), topBefore);
    const Rect got = f.TooltipRect();
    Frame plain = NewFrame(th.get(), *f.In(), 600, 400);
    Tooltip(plain, tips[static_cast<size_t>(c.lines)]);
    EXPECT_EQ(got, plain.TooltipRect());
    EXPECT_GT(got.W, 0);
  }
}

}  // namespace
}  // namespace kestrel::ui
