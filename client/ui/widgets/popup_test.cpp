#include "client/ui/widgets/popup.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "client/ui/core/window.hpp"
#include "client/ui/theme/testtheme.hpp"
#include "client/ui/widgets/toolbar.hpp"

namespace kestrel::ui {
namespace {

// Test theme: Padding 6, RowPad 2, Gap 4, line height 13; popup rows are 17 high with a 13-wide
// digit column.
class Popups : public ::testing::Test {
 public:
  std::unique_ptr<Theme> th = testing::testTheme();
  Frame f;
  std::vector<Row> rows{{.Label = "alpha"}, {.Label = "beta", .Value = "2"}};
  std::pair<int, bool> open(PopupState& st, Input in, std::string_view title = "") {
    f = NewFrame(th.get(), std::move(in), 300, 200);
    return Popup(f, st, title, rows, {});
  }
};

TEST_F(Popups, Size) {
  // beta: 28 + 13 + 4 + 4 + (6 + 7); a wider title wins.
  EXPECT_EQ(PopupSize(*th, "", rows, {}), (std::pair<double, double>{12 + 62, 2 * 17 + 12}));
  EXPECT_EQ(PopupSize(*th, std::string(20, 'x'), rows, {}),
            (std::pair<double, double>{12 + 140, 17 + 2 * 17 + 12}));
  EXPECT_EQ(popupTitleHeight(*th, ""), 0);
  EXPECT_EQ(popupTitleHeight(*th, "t"), 17);
}

// The panel holds everything its list draws: a header, section gaps, labels whole beside digits
// and icons, notes inset on both sides, rows inset by Indent, and the empty text.
TEST_F(Popups, SizeHoldsWhatTheListDraws) {
  const Row alpha{.Label = "alpha"};  // 35 wide; labels start 18 in, beside the digit column
  struct Case {
    const char* name;
    std::vector<Row> rows;
    ListOpts opts;
    double w, h;
  } cases[] = {
      {"plain", {alpha}, {}, 12 + 56, 12 + 17},
      {"icon and digits", {{.Label = "alpha", .Icon = "heart"}}, {}, 12 + 36 + 35 + 3, 12 + 18},
      {"note", {alpha, {.Label = "note", .Note = true}}, {}, 12 + 2 * 18 + 28, 12 + 2 * 17},
      {"header", {alpha}, {.Columns = {{.Title = "N"}}}, 12 + 56, 12 + 2 * 17},
      {"section gaps",
       {{.Label = "S", .Section = true}, alpha, {.Label = "T", .Section = true}},
       {.SectionGap = true},
       12 + 56,
       12 + 3 * 17 + 4},
      {"indent", {alpha}, {.Indent = true}, 12 + 56 + 12, 12 + 17},
      {"empty", {}, {}, 12 + 14 * 7 + 4, 12 + 17},
      {"empty text", {}, {.Empty = "none"}, 12 + 28 + 4, 12 + 17},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PopupSize(*th, "", c.rows, c.opts), (std::pair<double, double>{c.w, c.h})) << c.name;
    rows = c.rows;
    PopupState st{.X = 20, .Y = 30};
    f = NewFrame(th.get(), Input{}, 300, 200);
    Popup(f, st, "", rows, c.opts);
    ASSERT_EQ(st.List.rowRects.size(), c.rows.size()) << c.name;  // every row shown
    for (const Rect& r : st.List.rowRects) {
      EXPECT_LE(r.Y + r.H, 30 + c.h - 6) << c.name;
      EXPECT_LE(r.X + r.W, 20 + c.w - 6) << c.name;
    }
  }
  // The empty text lies inside the panel.
  rows.clear();
  PopupState st{.X = 20, .Y = 30};
  open(st, Input{});
  gfx::Image img = *gfx::Image::New(300, 200);
  f.Draw(img);
  bool inside = false, outside = false;
  for (int y = 0; y < 200; y++) {
    for (int x = 0; x < 300; x++) {
      if (img.At(x, y) != th->Color(Tone::Disabled)) continue;
      (x < 20 + 114 - 6 && y < 30 + 29 - 6 ? inside : outside) = true;
    }
  }
  EXPECT_TRUE(inside);
  EXPECT_FALSE(outside);
}

TEST_F(Popups, StaysOnScreen) {
  struct Case {
    double x, y, wantX, wantY;
  } cases[] = {{20, 30, 20, 30}, {290, 190, 300 - 74, 200 - 46}, {-5, -7, 0, 0}, {NAN, NAN, 0, 0}};
  for (const Case& c : cases) {
    PopupState st{.X = c.x, .Y = c.y};
    auto [row, closed] = open(st, Input{});
    EXPECT_EQ(row, -1);
    EXPECT_FALSE(closed);
    EXPECT_EQ(st.X, c.wantX) << c.x;
    EXPECT_EQ(st.Y, c.wantY) << c.y;
    EXPECT_TRUE(f.OverUI(c.wantX + 1, c.wantY + 1));
  }
  // Wider than the frame: at 0.
  rows[0].Label = std::string(60, 'w');
  PopupState st{.X = 100, .Y = 10};
  open(st, Input{});
  EXPECT_EQ(st.X, 0);
}

TEST_F(Popups, TakesClicksInsideAndActivates) {
  // The first row lies popupTitleHeight lower with a title.
  PopupState st{.X = 20, .Y = 30};
  open(st, Input{}, "Pick");
  EXPECT_EQ(st.List.rowRects[0].Y, 30 + 6 + 17);
  open(st, Input{});
  EXPECT_EQ(st.List.rowRects[0], (Rect{26, 36, 62, 17}));

  // A click on the second row activates it.
  Input in;
  in.SetMouse(40, 36 + 17 + 5, true);
  EXPECT_EQ(open(st, in), (std::pair<int, bool>{1, false}));
  EXPECT_TRUE(f.In()->ClickUsed());
  // A click on the panel's edge (no row) is used and the popup stays; a right click inside is
  // cleared.
  in.SetMouse(22, 32, true);
  in.SetRightClick(22, 32);
  EXPECT_EQ(open(st, in, "Pick"), (std::pair<int, bool>{-1, false}));
  EXPECT_TRUE(f.In()->ClickUsed());
  EXPECT_FALSE(f.In()->RightClicked);
  // Enter activates the selected row.
  EXPECT_EQ(open(st, NewInput({Key::Enter})).first, 1);
}

TEST_F(Popups, ClosesOnEscapeAndClicksOutside) {
  PopupState st{.X = 20, .Y = 30};
  EXPECT_EQ(open(st, NewInput({Key::Escape})), (std::pair<int, bool>{-1, true}));
  EXPECT_FALSE(f.In()->Pressed(Key::Escape));  // consumed
  EXPECT_TRUE(detail::core(f).top.empty());

  Input out;
  out.SetMouse(200, 150, true);
  EXPECT_EQ(open(st, out), (std::pair<int, bool>{-1, true}));
  EXPECT_FALSE(f.In()->ClickUsed());  // still free for what lies under the pointer
  Input right;
  right.SetRightClick(200, 150);
  EXPECT_TRUE(open(st, right).second);
}

TEST_F(Popups, GetsClicksHeldBackByTheGuard) {
  // A window built later in the previous tick covers the pointer, so the guard holds the click
  // back; the popup is above every window and gets it.
  Layout lay;
  lay.cur.push_back(builtRect{.rect = Rect{0, 0, 300, 200}});  // last tick's, after Begin
  Input in;
  in.SetMouse(40, 36 + 17 + 5, true);
  f = NewFrame(th.get(), in, 300, 200, {.Layout = &lay});
  ASSERT_FALSE(f.In()->Clicked);
  PopupState st{.X = 20, .Y = 30};
  EXPECT_EQ(Popup(f, st, "", rows, {}).first, 1);
  EXPECT_FALSE(f.In()->Clicked);  // held back again afterwards
}

TEST_F(Popups, DrawsOnTheTopList) {
  PopupState st{.X = 20, .Y = 30};
  open(st, Input{}, "Pick");
  EXPECT_TRUE(detail::core(f).ops.empty());
  gfx::Image img = *gfx::Image::New(300, 200);
  f.Draw(img);
  EXPECT_EQ(img.At(21, 31), (gfx::Color{10, 10, 60, 255}));  // the panel
  bool title = false;
  for (int x = 26; x < 60; x++) {
    for (int y = 36; y < 49; y++) title = title || img.At(x, y) == th->Color(Tone::Title);
  }
  EXPECT_TRUE(title);
}

// A popup taller than the screen takes the screen's height and scrolls its list: the wheel
// scrolls it, and ArrowUp from the first row wraps to the last one and brings it into view.
TEST_F(Popups, TallerThanTheScreenScrolls) {
  rows.clear();
  for (int i = 0; i < 40; i++) rows.push_back(Row{.Label = "row" + std::to_string(i)});
  PopupState st{.X = 10, .Y = 10};
  open(st, Input{});
  const double top = st.Y;
  EXPECT_EQ(top, 0);
  const std::vector<Rect> first = st.List.rowRects;
  ASSERT_FALSE(first.empty());
  ASSERT_LT(first.size(), 40u);
  EXPECT_LE(first.back().Y + first.back().H, 200 - 6);  // inside the panel's padding

  Input wheel;
  wheel.SetMouse(20, 50, false);
  wheel.Wheel = -1;
  open(st, std::move(wheel));
  EXPECT_EQ(st.List.Scroll, 1);

  st.List.Selected = 0;
  st.List.Scroll = 0;
  open(st, NewInput({Key::ArrowUp}));
  EXPECT_EQ(st.List.Selected, 39);
  EXPECT_EQ(st.List.Scroll + static_cast<int>(st.List.rowRects.size()), 40);
  for (const Rect& r : st.List.rowRects) EXPECT_LE(r.Y + r.H, 200) << r.Y;
}

}  // namespace
}  // namespace kestrel::ui
