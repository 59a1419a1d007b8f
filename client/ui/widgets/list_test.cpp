#include "client/ui/widgets/list.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <tuple>

#include "client/icons/icons.hpp"
#include "client/ui/core/drag.hpp"
#include "client/ui/theme/iconborder.hpp"
#include "client/ui/theme/testtheme.hpp"
#include "client/ui/widgets/popup.hpp"
#include "client/ui/widgets/toolbar.hpp"

namespace kestrel::ui {
namespace {

// Test theme: line height 13, RowPad 2, Padding 6, Gap 4; rows are 17 high, the digit column
// is 13 wide and labels start 18 from a row's left edge.
const gfx::Color highlightC{70, 70, 0, 255}, keycapC{50, 50, 50, 255}, barC{80, 80, 80, 255},
    thumbC{160, 160, 160, 255}, buttonC{60, 10, 10, 255}, activeC{90, 10, 10, 255};

std::vector<Row> plainRows(int n) {
  std::vector<Row> rows(n);
  for (int i = 0; i < n; i++) rows[i].Label = "row" + std::to_string(i);
  return rows;
}

Input clickAt(double x, double y) {
  Input in;
  in.SetMouse(x, y, true);
  return in;
}

class Lists : public ::testing::Test {
 public:
  std::unique_ptr<Theme> th = testing::testTheme();
  Frame f;
  // The list at (10, 20), 200 wide and h high, in a fresh 400 x 600 frame.
  int run(ListState& st, const std::vector<Row>& rows, Input in, const ListOpts& opts = {},
          double h = 500, Drag* drag = nullptr) {
    f = NewFrame(th.get(), std::move(in), 400, 600);
    detail::core(f).drag = drag;
    AddStep add = [this](DrawStep s) { f.add(std::move(s)); };
    auto [result, h2] = ListAt(f, st, rows, add, 10, 20, 200, h, opts);
    used = h2;
    return result;
  }
  gfx::Image draw() {
    gfx::Image img = *gfx::Image::New(400, 600);
    f.Draw(img);
    return img;
  }
  double used = 0;
};

TEST_F(Lists, Metrics) {
  ASSERT_EQ(th->lineH, 13);
  ASSERT_FALSE(icons::Init()) << icons::Init().message();
  ItemBorder = [](std::string_view name) {
    return IconBorder{{1, 2, 3, 255}, {4, 5, 6, 255}, name == "item:timber"};
  };
  struct Case {
    const char* name;
    std::vector<Row> rows;
    ListOpts opts;
    double rowH, keyW, iconW, indentStep;
  } cases[] = {
      {"plain", plainRows(2), {}, 17, 13, 0, 13},
      {"no digits", plainRows(2), {.NoDigits = true}, 17, 0, 0, 13},
      {"unknown icons", {{.Icon = "nothing"}, {.Icon = "missing"}}, {}, 17, 13, 0, 13},
      {"swatch keeps the row height", {{.Swatch = gfx::Color{1, 1, 1, 255}}}, {}, 17, 13, 13, 15},
      {"check box", {{.Checkbox = true}}, {}, 17, 13, 13, 15},
      {"theme icon", {{.Icon = "heart"}, {}}, {}, 18, 13, 16, 18},
      {"bordered item icon", {{.Icon = "item:timber"}, {.Icon = "heart"}}, {}, 30, 13, 28, 30},
      {"sections and notes only", {{.Section = true}, {.Note = true}}, {}, 17, 0, 0, 13},
  };
  for (const Case& c : cases) {
    listMetrics m(*th, c.rows, c.opts);
    EXPECT_EQ(m.rowH, c.rowH) << c.name;
    EXPECT_EQ(m.keyW, c.keyW) << c.name;
    EXPECT_EQ(m.iconW, c.iconW) << c.name;
    EXPECT_EQ(m.indentStep, c.indentStep) << c.name;
  }
  ItemBorder = nullptr;
  EXPECT_EQ(IndentStep(*th), 13);
  // 1 + pad, then the digit column and the icon column each with their pad.
  EXPECT_EQ(NoteInset(*th, plainRows(1), {}), 18);
  EXPECT_EQ(NoteInset(*th, {{.Icon = "heart"}}, {}), 36);
  EXPECT_EQ(NoteInset(*th, {{.Note = true}}, {}), 3);
}

TEST_F(Lists, ColumnPositions) {
  listMetrics m(*th, plainRows(1), {});
  std::vector<Column> cols{{.Title = "a"}, {.Title = "b", .At = 0.5}, {.Title = "c", .At = 0.755}};
  Rect r{10, 0, 200, 17};
  EXPECT_EQ(m.columnX(cols, 0, r, 2), 28);   // the label offset
  EXPECT_EQ(m.columnX(cols, 1, r, 2), 110);  // 10 + 100
  EXPECT_EQ(m.columnX(cols, 2, r, 2), 161);  // 151 rounded away from zero
  EXPECT_EQ(m.columnEnd(cols, 0, r, 2), 106);
  EXPECT_EQ(m.columnEnd(cols, 2, r, 2), 207);  // the row's right end less pad and 1
}

TEST(ListState, Queries) {
  ListState st;
  st.Selected = 4;
  EXPECT_EQ(st.Chosen(), std::vector<int>{4});
  EXPECT_TRUE(st.IsChosen(4));
  st.Marked = {9, 2, 5};
  EXPECT_EQ(st.Chosen(), (std::vector<int>{2, 5, 9}));
  EXPECT_FALSE(st.IsChosen(4));
  st.pendingOne = 3;
  st.ClearMarks();
  EXPECT_TRUE(st.Marked.empty());
  EXPECT_EQ(st.pendingOne, 0);
  st.Selected = -1;
  EXPECT_TRUE(st.Chosen().empty());

  st.rowRects = {{0, 0, 5, 5}, {0, 5, 5, 5}};
  st.rowsFrom = 3;
  EXPECT_FALSE(st.RowRect(2));
  EXPECT_EQ(st.RowRect(4), (Rect{0, 5, 5, 5}));
  EXPECT_FALSE(st.RowRect(5));
  st.rowsFrom = -2147483647;
  EXPECT_FALSE(st.RowRect(2147483647));  // no overflow on far-apart indices
}

TEST_F(Lists, DigitsGoToTheFirstNineSelectableRows) {
  std::vector<Row> rows = plainRows(13);
  rows[0].Section = true;
  std::vector<int> d = digitMap(rows);
  EXPECT_EQ(d[0], 0);
  EXPECT_EQ(d[1], 1);
  EXPECT_EQ(d[9], 9);
  EXPECT_EQ(d[10], 0);
  EXPECT_EQ(d[12], 0);
  // Scrolled to the end, the rows past the ninth still draw no key cap.
  ListState st{.Selected = 12, .Scroll = 10};
  run(st, rows, Input{}, {.MaxRows = 3});
  gfx::Image img = draw();
  EXPECT_NE(img.At(17, 22), keycapC);
}

TEST_F(Lists, VisibleRowsAndScrollbar) {
  ListState st{.Selected = 0};
  EXPECT_EQ(run(st, plainRows(10), Input{}, {.MaxRows = 3}), -1);
  EXPECT_EQ(used, 51);
  ASSERT_EQ(st.rowRects.size(), 3u);
  EXPECT_EQ(st.rowRects[2], (Rect{10, 54, 192, 17}));  // 8 narrower for the scrollbar
  gfx::Image img = draw();
  EXPECT_EQ(img.At(206, 22), thumbC);  // 15.3 high at the top
  EXPECT_EQ(img.At(206, 50), barC);
  EXPECT_EQ(img.At(12, 22), highlightC);  // the selected row

  // A room of 4.7 rows shows 4; less than a row still shows one; no scrollbar when all fit.
  run(st, plainRows(10), Input{}, {}, 4.7 * 17);
  EXPECT_EQ(st.rowRects.size(), 4u);
  run(st, plainRows(10), Input{}, {}, 5);
  EXPECT_EQ(st.rowRects.size(), 1u);
  run(st, plainRows(3), Input{}, {.MaxRows = 5});
  EXPECT_EQ(st.rowRects[0].W, 200);
  EXPECT_EQ(used, 51);
  // A room that is no number shows one row, a huge one every row.
  run(st, plainRows(10), Input{}, {.MaxRows = 3}, NAN);
  EXPECT_EQ(st.rowRects.size(), 1u);
  run(st, plainRows(10), Input{}, {}, 1e300);
  EXPECT_EQ(st.rowRects.size(), 10u);
}

// Callbacks may empty or grow the caller's rows (or columns) in the middle of the build; the
// rest of the build and the drawing must not read past them.
TEST_F(Lists, CallbacksMayChangeTheRows) {
  // Rows 1 to 3 carry a check box, a stepper and a toggle; labels start 33 in.
  auto fresh = [] {
    std::vector<Row> rows = plainRows(4);
    rows[1].Checkbox = true;
    rows[2].Stepper = true;
    rows[2].Value = "5";
    rows[3].Parts = {{.Text = "t", .Toggle = true}};
    return rows;
  };
  for (int left : {0, 30}) {
    std::vector<Row> rows;
    bool called = false;
    auto change = [&] {
      called = true;
      rows = plainRows(left);
    };
    ListOpts check{.Check = [&](int) { change(); }};
    ListOpts step{.Step = [&](int, int) { change(); }};
    ListOpts choose{.Choose = [&](int, int, int) { change(); }};
    ListOpts drag{.Drag = [&](int) {
      change();
      return std::optional<DragPayload>{};
    }};
    ListOpts sort{.Columns = {{.Title = "Name"}, {.Title = "Qty", .At = 0.5}}};
    sort.SortBy = [&](int) {
      change();
      sort.Columns.clear();
    };
    struct Case {
      const char* name;
      ListOpts* opts;
      Input in;
    } cases[] = {
        {"check", &check, clickAt(30, 20 + 17 + 5)},
        {"step", &step, clickAt(195, 20 + 2 * 17 + 5)},
        {"toggle", &choose, clickAt(78, 20 + 3 * 17 + 5)},
        {"drag", &drag, clickAt(50, 20 + 5)},
        {"sort", &sort, clickAt(12, 25)},
    };
    for (Case& c : cases) {
      rows = fresh();
      called = false;
      ListState st;
      Drag d;  // the drag source asks for a payload only when a drag may start
      run(st, rows, c.in, *c.opts, 500, &d);
      draw();
      EXPECT_TRUE(called) << c.name << " " << left;
      EXPECT_LE(st.rowRects.size(), rows.size()) << c.name << " " << left;
    }
    // Choosing in a keyboard choice chain, whose next chooser has gone with the rows.
    rows = fresh();
    rows[3].Parts = {{.Options = {{"x", "y"}}}, {.Options = {{"p"}}}};
    called = false;
    ListState st{.Selected = 3};
    run(st, rows, NewInput({Key::Enter}), choose);
    ASSERT_TRUE(st.choice);
    run(st, rows, NewInput({Key::Enter}), choose);
    draw();
    EXPECT_TRUE(called);
    EXPECT_FALSE(st.choice);
  }
}

TEST_F(Lists, EmptyListWithHeaders) {
  ListState st;
  st.rowRects = {{1, 1, 1, 1}};
  ListOpts opts{.Columns = {{.Title = "Name"}}};
  EXPECT_EQ(run(st, {}, Input{}, opts), -1);
  EXPECT_EQ(used, 34);  // header and one row
  EXPECT_FALSE(st.RowRect(0));
  gfx::Image img = draw();
  bool text = false;  // "(nothing here)" in the disabled tone below the header
  for (int x = 12; x < 110; x++) {
    for (int y = 39; y < 52; y++) text = text || img.At(x, y) == th->Color(Tone::Disabled);
  }
  EXPECT_TRUE(text);
}

TEST_F(Lists, SectionGapAndIndent) {
  std::vector<Row> rows{{.Label = "A", .Section = true},
                        {.Label = "a"},
                        {.Label = "B", .Section = true},
                        {.Label = "b", .Button = true}};
  ListState st;
  run(st, rows, Input{}, {.Indent = true, .SectionGap = true});
  ASSERT_EQ(st.rowRects.size(), 4u);
  EXPECT_EQ(st.rowRects[0], (Rect{10, 20, 200, 17}));  // first visible section: no gap
  EXPECT_EQ(st.rowRects[1], (Rect{16, 37, 188, 17}));  // inset by Padding on both sides
  EXPECT_EQ(st.rowRects[2], (Rect{10, 58, 200, 17}));  // the gap opens above the section
  EXPECT_EQ(st.rowRects[3], (Rect{10, 75, 200, 17}));  // button rows are not inset
  EXPECT_EQ(used, 4 * 17 + 4);
  EXPECT_EQ(st.Selected, 1);  // repaired to the first selectable row
}

TEST_F(Lists, WindowListAndFlexibleHeight) {
  f = NewFrame(th.get(), Input{}, 520, 800);
  Window w = f.Window(WindowSpec{.X = 0, .Y = 0, .Width = 300});
  double top = w.ContentY();
  ListState st;
  List(w, st, plainRows(3), {});
  EXPECT_EQ(st.rowRects[0], (Rect{6, top, 288, 17}));
  EXPECT_EQ(w.ContentY(), top + 51 + 4);
  w.End();

  // Three row heights beyond the content give a five-row list eight rows.
  f = NewFrame(th.get(), Input{}, 520, 800);
  Window big = f.Window(WindowSpec{.X = 0, .Y = 0, .Width = 300});
  detail::wcore(big).flex = 3 * 17;
  List(big, st, plainRows(20), {.MaxRows = 5});
  EXPECT_EQ(st.rowRects.size(), 8u);
  big.End();
  // A window made smaller than its content keeps at least three rows.
  f = NewFrame(th.get(), Input{}, 520, 800);
  Window small = f.Window(WindowSpec{.X = 0, .Y = 0, .Width = 300});
  detail::wcore(small).flex = -10 * 17;
  List(small, st, plainRows(20), {.MaxRows = 5});
  EXPECT_EQ(st.rowRects.size(), 3u);
  small.End();
}

TEST_F(Lists, KeyboardNavigation) {
  // Rows: 0 section, 1..5 plain, 6 note, 7 plain.
  std::vector<Row> rows = plainRows(8);
  rows[0].Section = true;
  rows[6].Note = true;
  struct Case {
    const char* name;
    int from;
    Key key;
    int selected;
  } cases[] = {
      {"down", 1, Key::ArrowDown, 2},
      {"down skips the note", 5, Key::ArrowDown, 7},
      {"down wraps", 7, Key::ArrowDown, 1},
      {"up wraps", 1, Key::ArrowUp, 7},
      {"page down", 1, Key::PageDown, 5},
      {"page down stops at the last", 7, Key::PageDown, 7},
      {"page up", 7, Key::PageUp, 2},
      {"page up stops at the first", 2, Key::PageUp, 1},
      {"home is no list key", 5, Key::Home, 5},
  };
  for (const Case& c : cases) {
    ListState st{.Selected = c.from};
    EXPECT_EQ(run(st, rows, NewInput({c.key}), {.MaxRows = 5}), -1) << c.name;
    EXPECT_EQ(st.Selected, c.selected) << c.name;
  }
  // NoKeys leaves the arrows to others.
  ListState st{.Selected = 1};
  Input in = NewInput({Key::ArrowDown});
  run(st, rows, in, {.NoKeys = true});
  EXPECT_EQ(st.Selected, 1);
  EXPECT_TRUE(f.In()->Pressed(Key::ArrowDown));
  // A single selectable row stays where it is.
  ListState one;
  run(one, {{.Section = true}, {}}, NewInput({Key::ArrowUp}));
  EXPECT_EQ(one.Selected, 1);
}

TEST_F(Lists, EnterAndDigitsActivate) {
  std::vector<Row> rows = plainRows(4);
  rows[2].Disabled = true;
  ListState st{.Selected = 1};
  EXPECT_EQ(run(st, rows, NewInput({Key::Enter})), 1);
  EXPECT_EQ(run(st, rows, NewInput({Key::NumpadEnter})), 1);
  st.Selected = 2;
  EXPECT_EQ(run(st, rows, NewInput({Key::Enter})), -1);  // disabled: selectable, not activated
  EXPECT_EQ(run(st, rows, NewInput({Key::Digit4})), 3);
  EXPECT_EQ(st.Selected, 3);
  EXPECT_EQ(run(st, rows, NewInput({Key::Numpad1})), 0);
  EXPECT_EQ(run(st, rows, NewInput({Key::Digit3})), -1);
  EXPECT_EQ(st.Selected, 2);
  // Several digits in one tick are all taken; the highest wins.
  EXPECT_EQ(run(st, rows, NewInput({Key::Digit1, Key::Digit2})), 1);
  EXPECT_FALSE(f.In()->Pressed(Key::Digit1));
  EXPECT_EQ(run(st, rows, NewInput({Key::Digit2}), {.NoDigits = true}), -1);
  EXPECT_EQ(st.Selected, 1);
}

// Holding ArrowDown through real device input: one step on the press, then one on ticks 16 and
// 20 of the hold.
TEST_F(Lists, ArrowDownRepeatsWhileHeld) {
  struct game : app::Game {
    Lists* t;
    ListState st;
    std::vector<Row> rows = plainRows(10);
    void Layout(int w, int h, int* sw, int* sh) override { *sw = w, *sh = h; }
    Error Update() override {
      t->run(st, rows, ReadInput(1));
      return {};
    }
    void Draw(gfx::Image&) override {}
  } g;
  g.t = this;
  app::Headless h(g, 400, 600);
  ASSERT_FALSE(h.Tick(app::Devices().Press(Key::ArrowDown)));
  for (int n = 2; n <= 20; n++) ASSERT_FALSE(h.Tick(app::Devices().Hold(Key::ArrowDown, n)));
  EXPECT_EQ(g.st.Selected, 3);
}

TEST_F(Lists, KeepInView) {
  std::vector<Row> rows = plainRows(10);
  rows[4].Section = true;
  ListState st{.Selected = 3};
  run(st, rows, NewInput({Key::ArrowDown}), {.MaxRows = 3});
  EXPECT_EQ(st.Selected, 5);
  EXPECT_EQ(st.Scroll, 3);  // would be 5 alone; the section header above it comes into view
  run(st, rows, NewInput({Key::ArrowDown}), {.MaxRows = 3});
  EXPECT_EQ(st.Scroll, 4);
  st.Selected = 9;
  run(st, rows, NewInput({Key::ArrowDown}), {.MaxRows = 3});
  EXPECT_EQ(st.Selected, 0);
  EXPECT_EQ(st.Scroll, 0);
  // Mouse selection does not scroll; a scroll past the end is clamped.
  st.Scroll = 40;
  run(st, rows, clickAt(20, 22), {.MaxRows = 3});
  EXPECT_EQ(st.Scroll, 7);
  EXPECT_EQ(st.Selected, 7);
}

TEST_F(Lists, MouseSelection) {
  std::vector<Row> rows = plainRows(4);
  rows[1].Section = true;
  rows[3].Disabled = true;
  ListState st;
  EXPECT_EQ(run(st, rows, clickAt(50, 20 + 2 * 17 + 3)), 2);
  EXPECT_TRUE(f.In()->ClickUsed());
  EXPECT_EQ(run(st, rows, clickAt(50, 20 + 3 * 17)), -1);  // disabled: selected only
  EXPECT_EQ(st.Selected, 3);
  EXPECT_EQ(run(st, rows, clickAt(50, 20 + 17)), -1);  // a section leaves the click free
  EXPECT_FALSE(f.In()->ClickUsed());
  EXPECT_EQ(st.Selected, 3);
  Input used = clickAt(50, 25);
  used.TakeClick();
  EXPECT_EQ(run(st, rows, used), -1);
  EXPECT_EQ(st.Selected, 3);

  // Double clicks with ClickSelects: within 20 ticks activates, 21 re-arms.
  ListOpts dbl{.ClickSelects = true, .DoubleClick = true};
  auto clickAtTick = [&](int64_t tick) {
    f = NewFrame(th.get(), clickAt(50, 25), 400, 600);
    f.In()->tick = tick;
    AddStep add = [this](DrawStep s) { f.add(std::move(s)); };
    return ListAt(f, st, rows, add, 10, 20, 200, 500, dbl).first;
  };
  EXPECT_EQ(clickAtTick(100), -1);
  EXPECT_EQ(clickAtTick(120), 0);
  EXPECT_EQ(st.clickTick, 0);
  EXPECT_EQ(clickAtTick(200), -1);
  EXPECT_EQ(clickAtTick(221), -1);
  EXPECT_EQ(clickAtTick(241), 0);
  dbl.DoubleClick = false;
  EXPECT_EQ(clickAtTick(300), -1);
  EXPECT_EQ(clickAtTick(301), -1);
}

TEST_F(Lists, WheelAndHoverOnly) {
  ListState st;
  Input in;
  in.MouseX = 50, in.MouseY = 25, in.Wheel = -1;
  run(st, plainRows(10), in, {.MaxRows = 3});
  EXPECT_EQ(st.Scroll, 1);
  EXPECT_EQ(f.In()->Wheel, -1);  // not consumed
  in.MouseY = 200;
  run(st, plainRows(10), in, {.MaxRows = 3});
  EXPECT_EQ(st.Scroll, 1);  // outside the rows

  // Hover-only: the row under the pointer, a wheel anywhere, never a highlight or result.
  Input hover = clickAt(50, 20 + 17 + 5);
  hover.Wheel = -1;
  hover.press(Key::Enter);
  ListState h;
  EXPECT_EQ(run(h, plainRows(10), hover, {.MaxRows = 3, .HoverOnly = true}), -1);
  EXPECT_EQ(h.Selected, 1);
  EXPECT_EQ(h.Scroll, 1);
  EXPECT_FALSE(f.In()->ClickUsed());
  EXPECT_TRUE(f.In()->Pressed(Key::Enter));
  gfx::Image img = draw();
  for (int y = 20; y < 71; y++) EXPECT_NE(img.At(12, y), highlightC) << y;

  // Sections and notes only: nothing selected, no scrolling, the scroll still clamped.
  ListState none{.Selected = 0, .Scroll = 5};
  Input down = NewInput({Key::ArrowDown});
  down.MouseX = 50, down.MouseY = 25, down.Wheel = -1;
  run(none, {{.Section = true}, {.Note = true}, {.Note = true}}, down, {.MaxRows = 2});
  EXPECT_EQ(none.Selected, -1);
  EXPECT_EQ(none.Scroll, 1);  // clamped to the last full page, not moved by the wheel
  EXPECT_TRUE(f.In()->Pressed(Key::ArrowDown));
}

TEST_F(Lists, MultiSelection) {
  std::vector<Row> rows = plainRows(8);
  ListOpts multi{.Multi = true};
  ListState st{.Selected = 2};
  Input shiftDown = NewInput({Key::ArrowDown});
  shiftDown.Shift = true;
  run(st, rows, shiftDown, multi);
  run(st, rows, shiftDown, multi);
  EXPECT_EQ(st.Marked, (std::set<int>{2, 3, 4}));
  EXPECT_EQ(st.anchor, 2);
  run(st, rows, NewInput({Key::ArrowUp}), multi);  // a plain move empties the marks
  EXPECT_TRUE(st.Marked.empty());
  EXPECT_EQ(st.anchor, 3);

  // Ctrl+click with no marks marks the old selection and the clicked row.
  Input ctrl = clickAt(50, 20 + 6 * 17 + 1);
  ctrl.Ctrl = true;
  EXPECT_EQ(run(st, rows, ctrl, multi), -1);
  EXPECT_EQ(st.Marked, (std::set<int>{3, 6}));
  EXPECT_EQ(st.Chosen(), (std::vector<int>{3, 6}));
  // Shift+click spans from the anchor.
  Input shift = clickAt(50, 20 + 4 * 17 + 1);
  shift.Shift = true;
  run(st, rows, shift, multi);
  EXPECT_EQ(st.Marked, (std::set<int>{4, 5, 6}));
  EXPECT_EQ(st.Selected, 4);

  // A press on one of the marked rows keeps them until the release: near collapses, far keeps.
  for (auto [dx, kept] : {std::pair{2.0, false}, std::pair{5.0, true}}) {
    st.Marked = {4, 5, 6};
    EXPECT_EQ(run(st, rows, clickAt(50, 20 + 5 * 17 + 1), multi), -1);
    EXPECT_EQ(st.Selected, 5);
    EXPECT_EQ(st.Marked.size(), 3u);
    Input up;
    up.SetMouse(50 + dx, 20 + 5 * 17 + 1, false);
    up.SetButton(false, true);
    run(st, rows, up, multi);
    EXPECT_EQ(st.Marked.size(), kept ? 3u : 0u) << dx;
    EXPECT_EQ(st.pendingOne, 0);
  }
  // A plain click elsewhere selects alone; Ctrl+A marks every selectable row.
  st.Marked = {4, 5};
  EXPECT_EQ(run(st, rows, clickAt(50, 21), multi), 0);
  EXPECT_TRUE(st.Marked.empty());
  rows[7].Note = true;
  Input all = NewInput({Key::A});
  all.Ctrl = true;
  run(st, rows, all, multi);
  EXPECT_EQ(st.Marked, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(st.Selected, 0);
}

TEST_F(Lists, PickByText) {
  std::vector<Row> rows{{.Label = " Shield "},
                        {.Label = "Longsword"},
                        {.Label = "Sword"},
                        {.Label = "Bow", .Value = "Yew"}};
  struct Case {
    const char* pick;
    int row;
  } cases[] = {{"sw", 2}, {"sword", 2}, {"SHIELD", 0}, {"w y", 3}, {"ord", 1}, {"axe", -1}};
  for (const Case& c : cases) {
    PendingPick = c.pick;
    ListState st;
    EXPECT_EQ(run(st, rows, Input{}), c.row) << c.pick;
    EXPECT_EQ(PendingPick.empty(), c.row >= 0) << c.pick;
  }
  PendingPick = "sword";
  ListState st;
  EXPECT_EQ(run(st, rows, Input{}, {.NoKeys = true}), -1);
  EXPECT_EQ(PendingPick, "sword");
  PendingPick.clear();
}

TEST_F(Lists, DragSourcesAndDropsOnRows) {
  Drag d;
  ListState st;
  std::vector<int> asked;
  ListOpts src{.Drag = [&](int row) -> std::optional<DragPayload> {
    asked.push_back(row);
    if (row == 0) return std::nullopt;
    return DragPayload{.Kind = "item", .ID = std::to_string(row)};
  }};
  run(st, plainRows(3), Input{}, src, 500, &d);
  EXPECT_TRUE(asked.empty());  // no press: no drag can start, no payload is made
  run(st, plainRows(3), clickAt(50, 20 + 17 + 3), src, 500, &d);
  EXPECT_EQ(asked, (std::vector<int>{1}));  // only the pressed row
  ASSERT_TRUE(d.candidate);
  EXPECT_EQ(d.candidate->ID, "1");
  EXPECT_EQ(st.Selected, 1);  // the same press selects

  // Dropping on row 2, which accepts; row 1 refuses.
  std::vector<std::pair<int, std::string>> dropped;
  RowDrop drop{.Accepts = [](int row, const DragPayload&) { return row == 2; },
               .Dropped =
                   [&](int row, const DragPayload& p) {
                     dropped.push_back({row, p.ID});
                   }};
  d = Drag{};
  d.active = DragPayload{.ID = "x"};
  Input over;
  over.SetMouse(50, 20 + 17 + 3, false);
  over.SetButton(true, false);
  run(st, plainRows(3), over, {.Drop = &drop}, 500, &d);
  gfx::Image img = draw();
  EXPECT_NE(img.At(12, 20 + 2 * 17 + 3), highlightC);  // not under the pointer
  over.MouseY = 20 + 2 * 17 + 3;
  run(st, plainRows(3), over, {.Drop = &drop}, 500, &d);
  img = draw();
  EXPECT_EQ(img.At(12, 20 + 2 * 17 + 3), highlightC);
  EXPECT_TRUE(dropped.empty());
  over.SetButton(false, true);
  run(st, plainRows(3), over, {.Drop = &drop}, 500, &d);
  EXPECT_EQ(dropped, (std::vector<std::pair<int, std::string>>{{2, "x"}}));
  EXPECT_FALSE(d.active);
}

// A list drawn again with the same rows, state and pointer records equal steps (an idle window
// may skip drawing it); what it shows, the selection and a hovered button make them differ,
// and the steps hold their own copies of the texts, not views of the caller's rows.
TEST_F(Lists, SameListSameSteps) {
  std::vector<Row> rows = {
      {.Label = "Display", .Section = true},
      {.Label = "Window", .Parts = {{.Options = {{"a", "b"}}, .Selected = 1}}},
      {.Label = "Volume", .Value = "7", .Stepper = true},
      {.Label = "Music", .Parts = {{.Text = "on", .Toggle = true, .On = true}, {.Text = "x"}}},
      {.Label = "Subtitles", .Checkbox = true, .Checked = true},
      {.Label = "Colour", .Swatch = gfx::Color{1, 2, 3, 255}},
      {.Label = "Cheats", .Value = "off", .Disabled = true},
      {.Label = "A note.", .Note = true},
      {.Label = "Reset", .Button = true},
  };
  const ListOpts opts{.Columns = {}};
  ListState st;
  run(st, rows, Input{}, opts);
  Frame first = std::move(f);
  const Rect inc = stepperRects(*th, "7", *st.RowRect(2)).first;
  auto at = [](double x, double y) {
    Input in;
    in.SetMouse(x, y, false);
    return in;
  };

  run(st, rows, Input{}, opts);
  EXPECT_TRUE(f.SameDrawing(first));
  run(st, rows, at(15, 25), opts);  // over the section title: nothing lights up
  EXPECT_TRUE(f.SameDrawing(first));
  run(st, rows, at(inc.X + 2, inc.Y + 2), opts);
  EXPECT_FALSE(f.SameDrawing(first));
  rows[2].Value = "8";
  run(st, rows, Input{}, opts);
  EXPECT_FALSE(f.SameDrawing(first));
  rows[2].Value = "7";
  st.Selected = 4;
  run(st, rows, Input{}, opts);
  EXPECT_FALSE(f.SameDrawing(first));
  st.Selected = 1;

  {
    std::vector<Row> gone = rows;
    run(st, gone, Input{}, opts);
  }
  const gfx::Image afterGone = draw();
  run(st, rows, Input{}, opts);
  const gfx::Image want = draw();
  for (int y = 20; y < 20 + 9 * 17 + 8; y++)
    for (int x = 10; x < 210; x++) ASSERT_EQ(afterGone.At(x, y), want.At(x, y)) << x << "," << y;
}

TEST_F(Lists, CheckBoxes) {
  std::vector<Row> rows{{.Label = "a", .Checkbox = true},
                        {.Label = "b", .Checkbox = true, .Checked = true}};
  std::vector<int> checked;
  ListOpts opts{.Check = [&](int row) { checked.push_back(row); }};
  ListState st;
  // The box column: after the digit column, 13 wide (the line height).
  EXPECT_EQ(run(st, rows, clickAt(10 + 18 + 1, 20 + 17 + 3), opts), -1);
  EXPECT_EQ(checked, std::vector<int>{1});
  EXPECT_EQ(st.Selected, 1);
  EXPECT_TRUE(f.In()->ClickUsed());
  EXPECT_EQ(run(st, rows, clickAt(10 + 18 + 13 + 1, 20 + 3), opts), 0);  // the label activates
  EXPECT_EQ(checked.size(), 1u);

  gfx::Image img = *gfx::Image::New(20, 20);
  drawCheckbox(img, *th, true, 2, 2, 9);
  const gfx::Color text = th->Color(Tone::Text), lit = th->Color(Tone::Highlight);
  EXPECT_EQ(img.At(2, 2), text);
  EXPECT_EQ(img.At(10, 10), text);
  EXPECT_EQ(img.At(3, 3).A, 0);
  EXPECT_EQ(img.At(4, 4), lit);
  EXPECT_EQ(img.At(8, 8), lit);
  EXPECT_EQ(img.At(9, 9).A, 0);
  EXPECT_EQ(img.At(11, 11).A, 0);
}

TEST_F(Lists, RowDrawing) {
  std::vector<Row> rows{{.Label = "Sec", .Section = true},
                        {.Label = "one", .Value = "9"},
                        {.Label = "Go", .Button = true},
                        {.Label = "note", .Note = true},
                        {.Label = "c", .Swatch = gfx::Color{1, 2, 250, 255}}};
  ListState st{.Selected = 2};
  run(st, rows, Input{});
  gfx::Image img = draw();
  // Row 1: the key cap at the row's start, the value's right edge 3 inside.
  EXPECT_EQ(img.At(13 + 1, 37 + 2), keycapC);
  bool dim = false;
  for (int x = 199; x < 207; x++) {
    for (int y = 37; y < 54; y++) dim = dim || img.At(x, y) == th->Color(Tone::Dim);
  }
  EXPECT_TRUE(dim);
  // Row 2, selected: a centred button from 10 in (0.05 of 200), 180 wide, active.
  EXPECT_EQ(img.At(20, 60), activeC);
  EXPECT_EQ(img.At(199, 60), activeC);
  EXPECT_NE(img.At(19, 60), activeC);
  EXPECT_NE(img.At(200, 60), activeC);
  // Row 4: the swatch square in the icon column (side 13 - 4, 2 in).
  EXPECT_EQ(img.At(10 + 18 + 2, 20 + 4 * 17 + 4), (gfx::Color{1, 2, 250, 255}));
}

TEST_F(Lists, DisabledButtonRowIsDrawnDisabled) {
  // Selected or not, a disabled button row's label is in the disabled tone, never the
  // highlight or text tone, so it does not look clickable.
  for (int selected : {0, 1}) {
    std::vector<Row> rows{{.Label = "Go", .Disabled = true, .Button = true}, {.Label = "x"}};
    ListState st{.Selected = selected};
    run(st, rows, Input{});
    gfx::Image img = draw();
    const int top = 20, bottom = 20 + 17;
    EXPECT_GT(testing::boxOf(img, th->Color(Tone::Disabled), 10, top, 210, bottom).n, 0);
    EXPECT_EQ(testing::boxOf(img, th->Color(Tone::Highlight), 10, top, 210, bottom).n, 0);
    EXPECT_EQ(testing::boxOf(img, th->Color(Tone::Text), 10, top, 210, bottom).n, 0);
  }
}

TEST_F(Lists, ColumnHeadersSort) {
  // Column 0's cell runs from the list's left edge to 108, column 1's from 110 to 209.
  std::vector<int> sorted;
  ListOpts opts{.Columns = {{.Title = "Name"}, {.Title = "Qty", .At = 0.5, .Sorted = 1}},
                .SortBy = [&](int c) { sorted.push_back(c); }};
  struct Case {
    double x;
    int column;  // -1: no column
  } cases[] = {{10, 0}, {107, 0}, {109, -1}, {110, 1}, {208, 1}};
  for (const Case& c : cases) {
    sorted.clear();
    ListState st;
    run(st, plainRows(2), clickAt(c.x, 25), opts);
    EXPECT_EQ(sorted, c.column < 0 ? std::vector<int>{} : std::vector<int>{c.column}) << c.x;
    EXPECT_EQ(f.In()->ClickUsed(), c.column >= 0) << c.x;
  }
  sorted.clear();
  PendingPick = "QT";
  ListState st;
  run(st, plainRows(2), Input{}, opts);
  EXPECT_EQ(sorted, std::vector<int>{1});
  EXPECT_TRUE(PendingPick.empty());
  EXPECT_EQ(used, 17 + 2 * 17);
  EXPECT_EQ(st.rowRects[0].Y, 37);

  // The sorted title and its up arrow in the highlight colour after "Qty" (21 wide); the rule
  // on the header's last row.
  gfx::Image img = draw();
  const gfx::Color lit = th->Color(Tone::Highlight);
  EXPECT_EQ(img.At(134, 28), lit);
  EXPECT_EQ(img.At(138, 28), lit);
  EXPECT_EQ(img.At(136, 26), lit);
  EXPECT_NE(img.At(134, 26), lit);
  EXPECT_EQ(img.At(100, 36), th->Color(Tone::Disabled));
  EXPECT_NE(img.At(100, 37), th->Color(Tone::Disabled));

  // Without SortBy nothing is clickable and the unsorted title is dim even under the pointer.
  opts.SortBy = nullptr;
  run(st, plainRows(2), clickAt(30, 25), opts);
  EXPECT_FALSE(f.In()->ClickUsed());
  img = draw();
  bool dim = false, bright = false;
  for (int x = 28; x < 56; x++) {
    for (int y = 20; y < 36; y++) {
      dim = dim || img.At(x, y) == th->Color(Tone::Dim);
      bright = bright || img.At(x, y) == lit;
    }
  }
  EXPECT_TRUE(dim);
  EXPECT_FALSE(bright);
}

// With a scrollbar the rows are 8 pixels narrower than the list; the header is laid out on the
// rows' width so that each column's title stands exactly over its cells.
TEST_F(Lists, HeaderStandsOverItsCellsWithAScrollbar) {
  ListOpts opts{.Columns = {{.Title = "Name"}, {.Title = "8", .At = 0.5}}};
  opts.MaxRows = 3;
  for (int n : {2, 10}) {
    std::vector<Row> rows = plainRows(n);
    for (Row& r : rows) r.Cells = {"8"};
    ListState st;
    run(st, rows, Input{}, opts);
    gfx::Image img = draw();
    // The leftmost pixel of the title (dim) and of the second row's cell (text; the first is
    // selected), right of the list's middle.
    testing::Box title = testing::boxOf(img, th->Color(Tone::Dim), 100, 20, 400, 37);
    testing::Box cell = testing::boxOf(img, th->Color(Tone::Text), 100, 54, 400, 71);
    ASSERT_GT(title.n, 0) << n;
    ASSERT_GT(cell.n, 0) << n;
    EXPECT_EQ(title.X0, cell.X0) << n;
  }
}

TEST(SortArrow, Pixels) {
  auto th = testing::testTheme();
  const gfx::Color c{255, 0, 0, 255};
  for (bool up : {true, false}) {
    gfx::Image img = *gfx::Image::New(20, 20);
    drawSortArrow(img, *th, up, c, 10.7, 10.2);
    int n = 0;
    for (int y = 0; y < 20; y++) {
      for (int x = 0; x < 20; x++) {
        if (img.At(x, y) != c) continue;
        n++;
        EXPECT_TRUE(x >= 10 && x < 15 && y >= 8 && y <= 10) << x << "," << y;
      }
    }
    EXPECT_EQ(n, 9);
    int wide = up ? 10 : 8, tip = up ? 8 : 10;
    EXPECT_EQ(img.At(10, wide), c);
    EXPECT_EQ(img.At(14, wide), c);
    EXPECT_EQ(img.At(12, tip), c);
    EXPECT_NE(img.At(11, tip), c);
  }
  gfx::Image img = *gfx::Image::New(20, 20);
  drawDropArrow(img, *th, 3.9, 4.5);
  EXPECT_EQ(img.At(3, 4), th->Color(Tone::Dim));
  EXPECT_EQ(img.At(7, 4), th->Color(Tone::Dim));
  EXPECT_EQ(img.At(5, 6), th->Color(Tone::Dim));
  EXPECT_NE(img.At(4, 6), th->Color(Tone::Dim));
}

// Row parts: label "a" ends at 35, so the parts start at 39: a toggle 20 wide, then a chooser
// at 63, 28 wide (the widest option 14 + 10 + 2 pads), both from y + 1 and 15 high.
class RowParts : public Lists {
 public:
  std::vector<std::tuple<int, int, int>> chosen;
  ListOpts opts{.Choose = [this](int r, int p, int v) { chosen.push_back({r, p, v}); }};
  std::vector<Row> rows{
      {.Label = "a", .Parts = {{.Text = "on", .Toggle = true}, {.Options = {{"x", "yy"}}}}},
      {.Label = "b",
       .Parts = {{.Options = {{"p", "q"}}}, {.Text = "t"}, {.Options = {{"r", "s"}}}}},
      {.Label = "c", .Parts = {{.Text = "no", .Toggle = true, .On = true, .Disabled = true}}},
  };
};

TEST_F(RowParts, Rectangles) {
  listMetrics m(*th, rows, opts);
  std::vector<Rect> r = partRects(*th, m, Rect{10, 20, 200, 17}, rows[0]);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0], (Rect{39, 21, 20, 15}));
  EXPECT_EQ(r[1], (Rect{63, 21, 28, 15}));
  Row at = rows[1];
  at.PartsAt = 0.5;
  r = PartRects(*th, Rect{10, 20, 200, 17}, at);
  EXPECT_EQ(r[0], (Rect{110, 21, 21, 15}));
  EXPECT_EQ(r[1], (Rect{135, 20, 7, 17}));  // a plain part: the text's width, full height
  EXPECT_EQ(r[2].X, 146);

  // Steppers: buttons 15 square; a one-digit value is placed as "00", a wider one moves the
  // decrease button left.
  auto [inc, dec] = stepperRects(*th, "5", Rect{10, 20, 200, 17});
  EXPECT_EQ(inc, (Rect{192, 21, 15, 15}));
  EXPECT_EQ(dec, (Rect{159, 21, 15, 15}));
  EXPECT_EQ(stepperRects(*th, "00", Rect{10, 20, 200, 17}).second, dec);
  EXPECT_EQ(stepperRects(*th, "1000", Rect{10, 20, 200, 17}).second.X, 145);
}

TEST_F(RowParts, TogglesAndChooserClicks) {
  ListState st{.Selected = 1};
  EXPECT_EQ(run(st, rows, clickAt(45, 25), opts), -1);
  EXPECT_EQ(chosen, (std::vector<std::tuple<int, int, int>>{{0, 0, 1}}));
  EXPECT_EQ(st.Selected, 0);
  EXPECT_TRUE(f.In()->ClickUsed());
  // A disabled toggle selects its row and uses the click but calls nothing.
  chosen.clear();
  EXPECT_EQ(run(st, rows, clickAt(45, 20 + 2 * 17 + 5), opts), -1);
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(st.Selected, 2);
  EXPECT_TRUE(f.In()->ClickUsed());

  // The chooser opens its popup just below it on the next tick.
  rows[0].Parts[1].Selected = 1;
  run(st, rows, clickAt(70, 25), opts);
  ASSERT_TRUE(st.choice);
  EXPECT_EQ(st.choice->row, 0);
  EXPECT_EQ(st.choice->part, 1);
  EXPECT_FALSE(st.choice->keys);
  EXPECT_EQ(st.choice->popup.List.Selected, 1);
  run(st, rows, Input{}, opts);
  ASSERT_TRUE(st.choice);
  EXPECT_EQ(st.choice->popup.X, 63);
  EXPECT_EQ(st.choice->popup.Y, 37);
  EXPECT_FALSE(detail::core(f).top.empty());
  // The chooser is lit while its popup is open.
  gfx::Image img = draw();
  EXPECT_EQ(img.At(64, 22), activeC);
  EXPECT_EQ(img.At(40, 22), buttonC);  // the toggle is off
  // Choosing "x" (the popup's first row, 6 below its top) closes it.
  run(st, rows, clickAt(75, 37 + 6 + 5), opts);
  EXPECT_EQ(chosen, (std::vector<std::tuple<int, int, int>>{{0, 1, 0}}));
  EXPECT_FALSE(st.choice);

  // A click outside closes the popup and, in the same tick, switches the toggle under it.
  chosen.clear();
  run(st, rows, clickAt(70, 25), opts);
  run(st, rows, clickAt(45, 25), opts);
  EXPECT_FALSE(st.choice);
  EXPECT_EQ(chosen, (std::vector<std::tuple<int, int, int>>{{0, 0, 1}}));
}

TEST_F(RowParts, KeyboardChoicesChain) {
  ListState st{.Selected = 1};
  EXPECT_EQ(run(st, rows, NewInput({Key::Enter}), opts), -1);
  ASSERT_TRUE(st.choice);
  EXPECT_EQ(st.choice->part, 0);
  EXPECT_TRUE(st.choice->keys);
  run(st, rows, NewInput({Key::ArrowDown}), opts);  // the popup takes the arrow
  EXPECT_EQ(st.Selected, 1);
  run(st, rows, NewInput({Key::Enter}), opts);
  EXPECT_EQ(chosen, (std::vector<std::tuple<int, int, int>>{{1, 0, 1}}));
  ASSERT_TRUE(st.choice);
  EXPECT_EQ(st.choice->part, 2);  // the plain part in between is passed over
  run(st, rows, NewInput({Key::Enter}), opts);
  EXPECT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[1], (std::tuple<int, int, int>{1, 2, 0}));
  EXPECT_FALSE(st.choice);

  // Clicking the row's label opens only the first chooser.
  chosen.clear();
  run(st, rows, clickAt(30, 20 + 17 + 5), opts);
  ASSERT_TRUE(st.choice);
  EXPECT_FALSE(st.choice->keys);
  run(st, rows, NewInput({Key::Enter}), opts);
  EXPECT_EQ(chosen.size(), 1u);
  EXPECT_FALSE(st.choice);

  // Escape closes; scrolling the row out of view closes too.
  run(st, rows, NewInput({Key::Enter}), opts);
  ASSERT_TRUE(st.choice);
  run(st, rows, NewInput({Key::Escape}), opts);
  EXPECT_FALSE(st.choice);
  run(st, rows, NewInput({Key::Enter}), opts);
  ASSERT_TRUE(st.choice);
  st.Scroll = 2;
  ListOpts one = opts;
  one.MaxRows = 1;
  run(st, rows, Input{}, one);
  EXPECT_FALSE(st.choice);
}

TEST_F(RowParts, ChooserOutOfRangeAndSteppers) {
  std::vector<Row> more{{.Label = "a", .Parts = {{.Options = {{"x"}}, .Selected = 5}}},
                        {.Label = "vol", .Value = "5", .Stepper = true}};
  std::vector<std::pair<int, int>> steps;
  ListOpts so{.Step = [&](int r, int d) { steps.push_back({r, d}); }};
  ListState st;
  run(st, more, clickAt(195, 20 + 17 + 5), so);
  run(st, more, clickAt(162, 20 + 17 + 5), so);
  EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{1, 1}, {1, -1}}));
  EXPECT_EQ(st.Selected, 1);
  EXPECT_TRUE(f.In()->ClickUsed());

  // The empty chooser: a plain button and its arrow, no text. The stepper's buttons.
  gfx::Image img = draw();
  const Rect chooser{39, 21, 21, 15};
  bool text = false;
  for (int x = 39; x < 60; x++) {
    for (int y = 21; y < 36; y++) text = text || img.At(x, y) == th->Color(Tone::Text);
  }
  EXPECT_FALSE(text);
  EXPECT_EQ(img.At(40, 22), buttonC);
  EXPECT_EQ(img.At(chooser.X + chooser.W - 2 - 5, 27), th->Color(Tone::Dim));
  EXPECT_EQ(img.At(160, 38), keycapC);
  EXPECT_EQ(img.At(193, 38), keycapC);
}

}  // namespace
}  // namespace kestrel::ui

namespace kestrel::ui {
namespace {

// The metrics a list keeps in its state are those of its rows as they are now: a row whose
// icon changed, a row added or removed, another option give fresh figures, while icons are
// looked up again only for rows whose icon name changed (counted through the border hook,
// which every known icon goes through). Within one tick, and for an unchanged RowsVersion,
// nothing is looked up at all.
TEST(ListMetricsMemo, FollowsTheRowsAndLooksUpOnlyChangedIcons) {
  auto th = testing::testTheme();
  ASSERT_FALSE(icons::Init()) << icons::Init().message();
  int lookups = 0;
  ItemBorder = [&](std::string_view name) {
    lookups++;
    return IconBorder{{1, 2, 3, 255}, {4, 5, 6, 255}, name == "item:timber"};
  };
  std::vector<Row> rows(50);
  for (int i = 0; i < 50; i++) rows[i].Icon = i % 2 ? "heart" : "coin";
  ListState st;
  auto check = [&](const ListOpts& opts, int64_t tick) {
    const listMetrics kept = st.metrics(*th, rows, opts, tick);
    const int looked = lookups;
    listMetrics fresh(*th, rows, opts);
    lookups = looked;
    EXPECT_EQ(kept.rowH, fresh.rowH);
    EXPECT_EQ(kept.iconW, fresh.iconW);
    EXPECT_EQ(kept.keyW, fresh.keyW);
    EXPECT_EQ(kept.indentStep, fresh.indentStep);
  };
  check({}, 1);
  lookups = 0;
  st.metrics(*th, rows, {}, 1);
  st.metrics(*th, rows, {}, 2);
  EXPECT_EQ(lookups, 0) << "unchanged rows look nothing up";
  rows[7].Icon = "item:timber";
  lookups = 0;
  check({}, 3);
  EXPECT_EQ(lookups, 1) << "only the changed row";
  rows.push_back(Row{.Swatch = gfx::Color{1, 1, 1, 255}});
  check({}, 4);
  rows.resize(3);
  check({.NoDigits = true}, 5);

  st.RowsVersion = 7;
  check({}, 6);
  // The caller changed the rows but not the version: the promise is taken as given.
  rows[0].Icon = "item:timber";
  lookups = 0;
  EXPECT_EQ(st.metrics(*th, rows, {}, 7).iconW, 16);
  EXPECT_EQ(lookups, 0);
  st.RowsVersion = 8;
  check({}, 8);
  ItemBorder = nullptr;
}

}  // namespace
}  // namespace kestrel::ui
