#include "client/ui/widgets/paperdoll.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <tuple>

#include "client/ui/theme/testtheme.hpp"
#include "client/ui/theme/text.hpp"
#include "client/ui/widgets/content_test.hpp"
#include "client/ui/widgets/grid.hpp"
#include "client/ui/widgets/socket.hpp"

namespace kestrel::ui {
namespace {

const gfx::Color slotC{11, 22, 33, 255}, iconC{255, 0, 255, 255}, highlightC{70, 70, 0, 255};

using testing::Box;
using testing::boxOf;

// Test theme: lineH 13, Padding 6, Gap 4; slots 36. A window at (0, 0) has its content at
// (6, 27). With an inner width of 200 and a height of 36 + 30 x 4 the figure has 4-pixel cells,
// from (74, 45).
class PaperdollTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::addSlice(*th, "slot", 24, 24, 6, slotC); }
  Frame frame(Input in = Input{}) { return NewFrame(th.get(), std::move(in), 600, 400); }
  Window window(Frame& f, double width = 212) {
    return f.Window(WindowSpec{.X = 0, .Y = 0, .Width = width});
  }
  gfx::Image content(const Window& w) { return testing::windowContent(w, 600, 300); }

  std::unique_ptr<Theme> th = testing::testTheme();
  PaperdollOpts opts{.Height = 36 + 30 * 4};
  std::vector<Socket> sockets = {
      {.X = 8, .Y = 0, .Slot = {.Icon = "heart"}},
      {.X = 2.5, .Y = 10},
      {.X = 13.5, .Y = 10, .Slot = {.Qty = 3}},
  };
};

TEST_F(PaperdollTest, FigureCellsAndSlotPlaces) {
  Frame f = frame();
  Window w = window(f);
  PaperdollState st;
  PaperdollResult r = Paperdoll(w, st, {}, opts);
  EXPECT_EQ(r.Clicked, -1);
  EXPECT_TRUE(r.Slots.empty());
  EXPECT_EQ(w.ContentY(), 27 + 36 + 120 + 4);
  auto img = content(w);
  // Every cell is filled in the disabled colour exactly when the figure marks it.
  const gfx::Color fill = th->Color(Tone::Disabled);
  int wrong = 0;
  for (int y = 40; y < 170; y++)
    for (int x = 60; x < 150; x++) {
      const int col = (x - 74) >> 2, row = (y - 45) >> 2;
      bool inside = x >= 74 && y >= 45 && col < figureCols && row < figureRows;
      bool filled = inside && figure[row][col] == '#';
      wrong += (img.At(x, y) == fill) != filled;
    }
  EXPECT_EQ(wrong, 0);
  Box all = boxOf(img, fill);
  EXPECT_EQ(all.X0, 74);
  EXPECT_EQ(all.X1, 74 + 64 - 1);
  EXPECT_EQ(all.Y0, 45);
  EXPECT_EQ(all.Y1, 45 + 120 - 1);

  // Socket (8, 0) is centred on the middle of the head's top edge, half of it above the head.
  Frame g = frame();
  Window v = window(g);
  r = Paperdoll(v, st, sockets, opts);
  EXPECT_EQ(r.Slots, (std::vector<Rect>{{88, 27, 36, 36}, {66, 67, 36, 36}, {110, 67, 36, 36}}));

  // A window too small for a pixel per cell still draws at one pixel per cell.
  Frame h = frame();
  Window tiny = window(h, 40);
  r = Paperdoll(tiny, st, sockets, PaperdollOpts{.Height = 10});
  EXPECT_EQ(tiny.ContentY(), 27 + 36 + 30 + 4);
  const double left = 6 + std::floor((28 - 16) / 2.0);
  EXPECT_EQ(r.Slots[0], (Rect{std::round(left + 8 - 18), 27, 36, 36}));
  Frame k = frame();
  Window bare = window(k, 40);
  Paperdoll(bare, st, {}, PaperdollOpts{.Height = 10});
  Box small = boxOf(content(bare), fill);
  EXPECT_EQ(small.X0, left);
  EXPECT_EQ(small.X1 - small.X0 + 1, 16);
  EXPECT_EQ(small.Y0, 45);
  EXPECT_EQ(small.Y1 - small.Y0 + 1, 30);
}

TEST_F(PaperdollTest, SelectedSocketAndSlots) {
  Frame f = frame();
  Window w = window(f);
  PaperdollState st{.Selected = 2};
  Paperdoll(w, st, sockets, opts);
  auto img = content(w);
  // The selected slot (110, 67) gets a 1-pixel frame one pixel outside it.
  const gfx::Color hl = th->Color(Tone::Highlight);
  EXPECT_EQ(img.At(108, 80), hl);
  EXPECT_EQ(img.At(110 + 36 + 1, 80), hl);
  EXPECT_EQ(img.At(120, 65), hl);
  EXPECT_NE(img.At(109, 80), hl);
  EXPECT_EQ(img.At(110, 67), slotC);
  EXPECT_NE(img.At(64, 80), hl);  // not on the others
  // The slots drawn over the figure, with their content.
  EXPECT_EQ(img.At(88 + 10, 27 + 10), iconC);
  EXPECT_EQ(img.At(66, 67), slotC);
  EXPECT_EQ(boxOf(img, th->Color(Tone::Text), 110, 67, 146, 103).n > 0, true);  // quantity 3
}

TEST_F(PaperdollTest, KeysWrapAndClicksSelect) {
  struct Case {
    int sel;
    std::vector<Key> keys;
    bool noKeys;
    int want;
  } cases[] = {
      {0, {Key::ArrowLeft}, false, 2},
      {2, {Key::ArrowRight}, false, 0},
      {0, {Key::ArrowRight}, false, 1},
      {1, {Key::ArrowRight, Key::ArrowLeft}, false, 1},
      {7, {}, false, 0},
      {-1, {Key::ArrowLeft}, false, 2},
      {1, {Key::ArrowRight}, true, 1},
  };
  for (const Case& c : cases) {
    Input in;
    for (Key k : c.keys) in.press(k);
    Frame f = frame(std::move(in));
    Window w = window(f);
    PaperdollState st{.Selected = c.sel};
    PaperdollOpts o = opts;
    o.NoKeys = c.noKeys;
    EXPECT_EQ(Paperdoll(w, st, sockets, o).Clicked, -1);
    EXPECT_EQ(st.Selected, c.want) << c.sel;
  }

  PaperdollState st;
  for (auto [x, y, used, want, sel] : std::vector<std::tuple<double, double, bool, int, int>>{
           {70, 70, false, 1, 1}, {20, 20, false, -1, 1}, {115, 70, true, -1, 1}}) {
    Input in;
    in.SetMouse(x, y, true);
    in.clickUsed = used;
    Frame f = frame(std::move(in));
    Window w = window(f);
    EXPECT_EQ(Paperdoll(w, st, sockets, opts).Clicked, want) << x;
    EXPECT_EQ(st.Selected, sel) << x;
  }
}

// Every landmark of the built-in figure lies on a filled cell of the part it names.
TEST_F(PaperdollTest, LandmarksLieOnTheFigure) {
  struct Case {
    const char* name;
    FigurePoint p;
    int rowFrom, rowTo, colFrom, colTo;  // the part's cells, inclusive
  } cases[] = {
      {"head", figureHead, 0, 4, 5, 10},
      {"neck", figureNeck, 5, 5, 7, 8},
      {"chest", figureChest, 6, 12, 3, 12},
      {"waist", figureWaist, 18, 18, 4, 11},
      {"right hand", figureRightHand, 16, 17, 0, 2},
      {"left hand", figureLeftHand, 16, 17, 13, 15},
      {"right leg", figureRightLeg, 19, 27, 4, 6},
      {"left leg", figureLeftLeg, 19, 27, 9, 11},
      {"right foot", figureRightFoot, 28, 29, 3, 6},
      {"left foot", figureLeftFoot, 28, 29, 9, 12},
  };
  for (const Case& c : cases) {
    const int row = static_cast<int>(c.p.Y), col = static_cast<int>(c.p.X);
    EXPECT_EQ(figure[row][col], '#') << c.name;
    EXPECT_TRUE(row >= c.rowFrom && row <= c.rowTo && col >= c.colFrom && col <= c.colTo) << c.name;
  }
}

// Counts the pixels of the widget's area whose fill disagrees with want (cols wide, '#' filled)
// drawn at cells of side c from (left, 45).
int wrongCells(const gfx::Image& img, gfx::Color fill, const std::vector<std::string_view>& want,
               double left, double c) {
  int wrong = 0;
  for (int y = 27; y < 250; y++)
    for (int x = 0; x < 260; x++) {
      const double col = std::floor((x - left) / c), row = std::floor((y - 45) / c);
      const bool filled = col >= 0 && row >= 0 && row < static_cast<double>(want.size()) &&
                          col < static_cast<double>(want[static_cast<size_t>(row)].size()) &&
                          want[static_cast<size_t>(row)][static_cast<size_t>(col)] == '#';
      wrong += (img.At(x, y) == fill) != filled;
    }
  return wrong;
}

// A caller's figure sets the cells, its size and the socket places; rows shorter than its
// width are empty past their end, longer ones are cut, and a figure without cells draws
// nothing and takes a slot's height.
TEST_F(PaperdollTest, CallerFigures) {
  struct Case {
    const char* name;
    int cols;
    std::vector<std::string_view> rows;
    std::vector<std::string_view> want;  // what is drawn
    double c, left;                      // the cell side and the figure's left edge
  } cases[] = {
      {"four by three", 4, {"#..#", ".##.", "####"}, {"#..#", ".##.", "####"}, 40, 26},
      {"ragged rows",
       5,
       {"##", "#######", "", "x#y#"},
       {"##...", "#####", ".....", ".#.#."},
       30,
       31},
      {"built-in", figureCols, {std::begin(figure), std::end(figure)}, {}, 4, 74},
      {"no columns", 0, {"###"}, {}, 1, 106},
      {"negative columns", -7, {"###"}, {}, 1, 106},
      {"no rows", 3, {}, {}, 1, 106},
  };
  cases[2].want = cases[2].rows;
  const gfx::Color fill = th->Color(Tone::Disabled);
  for (const Case& c : cases) {
    Frame f = frame();
    Window w = window(f);
    PaperdollState st;
    PaperdollOpts o = opts;
    o.Figure = {c.cols, c.rows};
    // Sockets at the figure's top-left and bottom-right corners.
    const double cols = c.want.empty() ? 0 : c.cols, rows = static_cast<double>(c.want.size());
    const std::vector<Socket> corners = {{.X = 0, .Y = 0}, {.X = cols, .Y = rows}};
    PaperdollResult r = Paperdoll(w, st, corners, o);
    EXPECT_EQ(r.Slots, (std::vector<Rect>{{c.left - 18, 27, 36, 36},
                                          {c.left + cols * c.c - 18, 27 + rows * c.c, 36, 36}}))
        << c.name;
    EXPECT_EQ(w.ContentY(), 27 + 36 + rows * c.c + 4) << c.name;
    // Without the slots, every cell is filled exactly when the figure marks it.
    Frame g = frame();
    Window bare = window(g);
    Paperdoll(bare, st, {}, o);
    EXPECT_EQ(wrongCells(content(bare), fill, c.want, c.left, c.c), 0) << c.name;
  }

  // A figure far wider than any window is drawn at a pixel a cell, its middle at the window's.
  Frame f = frame();
  Window w = window(f);
  PaperdollState st;
  PaperdollOpts wide = opts;
  const std::string_view row[] = {"#"};
  wide.Figure = {std::numeric_limits<int>::max(), row};
  PaperdollResult r = Paperdoll(w, st, {{.X = 1e9, .Y = 0}}, wide);
  EXPECT_EQ(w.ContentY(), 27 + 36 + 1 + 4);
  EXPECT_NEAR(r.Slots[0].X, 106 + 1e9 - std::numeric_limits<int>::max() / 2.0 - 18, 1);
  EXPECT_EQ(boxOf(content(w), fill).n, 0);
}

// Labels sit under their slots in their tones, and stay inside the widget: shortened to its
// width, moved in from its sides and up from below it. They take a line under the figure.
TEST_F(PaperdollTest, LabelsStayInsideTheWidget) {
  // With a label line, the cells are 3 pixels: the figure spans (82, 45) to (130, 135) and the
  // widget's last line starts at y 153.
  const std::vector<Socket> labelled = {
      {.X = 8, .Y = 0, .Label = "Head", .LabelTone = Tone::Good},
      {.X = 0,
       .Y = 30,
       .Label = "a label far too long for any window at all, and then some",
       .LabelTone = Tone::Warn},
      {.X = 16, .Y = 40, .Label = "Far", .LabelTone = Tone::Bad},
      {.X = 4, .Y = 10},  // none
  };
  Frame f = frame();
  Window w = window(f);
  PaperdollState st;
  PaperdollResult r = Paperdoll(w, st, labelled, opts);
  EXPECT_EQ(r.Slots[0], (Rect{88, 27, 36, 36}));
  EXPECT_EQ(w.ContentY(), 27 + 36 + 90 + 13 + 4);
  auto img = content(w);
  Box head = boxOf(img, th->Color(Tone::Good));
  ASSERT_GT(head.n, 0);
  EXPECT_GE(head.Y0, 27 + 36);
  EXPECT_LT(head.Y1, 27 + 36 + 13);
  EXPECT_NEAR((head.X0 + head.X1 + 1) / 2.0, 88 + 18, 2);
  Box longer = boxOf(img, th->Color(Tone::Warn));
  ASSERT_GT(longer.n, 0);
  EXPECT_GE(longer.X0, 6);
  EXPECT_LT(longer.X1, 206);
  EXPECT_GT(longer.X1 - longer.X0, 100);  // shortened, not dropped
  EXPECT_GE(longer.Y0, 153);
  EXPECT_LT(longer.Y1, 166);
  Box far = boxOf(img, th->Color(Tone::Bad));
  ASSERT_GT(far.n, 0);
  EXPECT_GE(far.Y0, 153);  // its slot reaches below the widget; the label does not
  EXPECT_LT(far.Y1, 166);

  // In narrow windows the label stays within the content's width, and is left out where not
  // even "." fits.
  const double dots = th->TextWidth(".");
  for (double inner : {28.0, dots - 1}) {
    Frame g = frame();
    Window narrow = window(g, inner + 12);
    PaperdollState ns;
    Paperdoll(narrow, ns,
              {{.X = 8, .Y = 0, .Label = "Helmet of the deep", .LabelTone = Tone::Good}},
              PaperdollOpts{.Height = 10});
    Box b = boxOf(content(narrow), th->Color(Tone::Good));
    if (inner < dots) {
      EXPECT_EQ(b.n, 0);
      continue;
    }
    ASSERT_GT(b.n, 0);
    EXPECT_GE(b.X0, 6);
    EXPECT_LT(b.X1, 6 + inner);
  }

  // Sockets at cells that are not numbers draw neither slot nor label and take no click.
  Input in;
  in.SetMouse(4, 4, true);
  Frame g = frame(std::move(in));
  Window v = window(g);
  PaperdollState vs;
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  PaperdollResult absurd =
      Paperdoll(v, vs,
                {{.X = nan, .Y = 0, .Label = "x", .LabelTone = Tone::Good},
                 {.X = 0, .Y = inf, .Label = "y", .LabelTone = Tone::Good},
                 {.X = -inf, .Y = 1e300, .Label = "z", .LabelTone = Tone::Good}},
                opts);
  EXPECT_EQ(absurd.Clicked, -1);
  auto vimg = content(v);
  EXPECT_EQ(boxOf(vimg, th->Color(Tone::Good)).n, 0);
  EXPECT_EQ(boxOf(vimg, slotC).n, 0);
  EXPECT_GT(boxOf(vimg, th->Color(Tone::Disabled)).n, 0);  // the figure still is
}

// A strip in a 400-wide inner area: six slots a row.
class SocketsTest : public PaperdollTest {};

TEST_F(SocketsTest, StripLayout) {
  struct Case {
    int n;
    std::vector<Rect> some;  // the first slots' rectangles
    double wantY;
  } cases[] = {
      {3, {{6 + 48, 40, 36, 36}, {6 + 133 + 48, 40, 36, 36}}, 27 + 66},
      {10, {{6 + 15, 40, 36, 36}}, 27 + 2 * 66},
      {0, {}, 27},
  };
  for (const Case& c : cases) {
    Frame f = frame();
    Window w = window(f, 412);
    std::vector<Rect> r = Sockets(w, std::vector<SocketSpec>(c.n));
    ASSERT_EQ(r.size(), static_cast<size_t>(c.n));
    for (size_t i = 0; i < c.some.size(); i++) EXPECT_EQ(r[i], c.some[i]) << c.n;
    EXPECT_EQ(w.ContentY(), c.wantY) << c.n;
    if (c.n == 10) {
      EXPECT_EQ(r[5].X, 6 + 5 * 66 + 15);
      EXPECT_EQ(r[6], (Rect{6 + 15, 40 + 66, 36, 36}));  // wraps after six
    }
    if (c.n == 0) {
      EXPECT_TRUE(detail::wcore(w).ops.empty());
    }
  }
}

TEST_F(SocketsTest, PanesOfAnyWidth) {
  // A pane far wider than any screen holds all three in one row; one whose width is not a
  // number has a slot a row.
  for (double lw : {1e300, std::nan("")}) {
    Frame f = frame();
    Window w = window(f, 412);
    auto [left, right] = w.Split(lw);
    std::vector<Rect> r = Sockets(left, std::vector<SocketSpec>(3));
    ASSERT_EQ(r.size(), 3u) << lw;
    EXPECT_EQ(r[2].Y, std::isnan(lw) ? r[0].Y + 2 * 66 : r[0].Y) << lw;
    w.Join(left, right);
    w.End();
  }
}

TEST_F(SocketsTest, MarksLabelsAndHighlight) {
  Frame f = frame();
  Window w = window(f, 412);
  std::vector<SocketSpec> specs(10);
  specs[0] = {.Slot = {.Icon = "heart"},
              .Label = "a label far too long for its cell",
              .LabelTone = Tone::Good,
              .Mark = "II",
              .MarkTone = Tone::Warn,
              .Highlight = true};
  std::vector<Rect> r = Sockets(w, specs);
  auto img = content(w);
  const Rect s = r[0];  // (21, 40)
  const double centre = s.X + 18;
  Box mark = boxOf(img, th->Color(Tone::Warn));
  ASSERT_GT(mark.n, 0);
  EXPECT_GE(mark.Y0, s.Y - 13);
  EXPECT_LT(mark.Y1, s.Y);
  EXPECT_NEAR((mark.X0 + mark.X1 + 1) / 2.0, centre, 2);
  Box label = boxOf(img, th->Color(Tone::Good));
  ASSERT_GT(label.n, 0);
  EXPECT_GE(label.Y0, s.Y + 36);
  EXPECT_LT(label.Y1, s.Y + 36 + 13);
  EXPECT_LE(label.X1 - label.X0 + 1, 66 - 2);  // shortened to the cell
  EXPECT_NEAR((label.X0 + label.X1 + 1) / 2.0, centre, 4);
  const gfx::Color hl = th->Color(Tone::Highlight);
  EXPECT_EQ(img.At(s.X - 2, s.Y + 10), hl);
  EXPECT_EQ(img.At(s.X + 37, s.Y + 10), hl);
  EXPECT_NE(img.At(r[1].X - 2, r[1].Y + 10), hl);
  EXPECT_EQ(img.At(s.X + 10, s.Y + 10), iconC);
}

TEST_F(SocketsTest, VerdictMark) {
  const gfx::Color c{1, 250, 1, 255};
  // A 36-wide rectangle at (10, 10): the mark is the 18-pixel square from (28, 10).
  auto tick = *gfx::Image::New(60, 60);
  drawVerdict(tick, true, c, Rect{10, 10, 36, 36});
  Box t = boxOf(tick, c);
  EXPECT_GE(t.X0, 28);
  EXPECT_LE(t.X1, 45);
  EXPECT_GE(t.Y0, 10);
  EXPECT_LE(t.Y1, 27);
  EXPECT_GT(boxOf(tick, c, 33, 24, 37, 28).n, 0);  // the tick's low point near (35.2, 27)
  EXPECT_GT(boxOf(tick, c, 42, 10, 46, 14).n, 0);  // its tip near (45, 11)
  EXPECT_EQ(boxOf(tick, c, 28, 10, 32, 14).n, 0);  // nothing in the top-left corner

  auto cross = *gfx::Image::New(60, 60);
  drawVerdict(cross, false, c, Rect{10, 10, 36, 36});
  Box x = boxOf(cross, c);
  EXPECT_GE(x.X0, 28);
  EXPECT_LE(x.X1, 45);
  EXPECT_LE(x.Y1, 27);
  for (auto [cx, cy] : {std::pair{29, 11}, {44, 11}, {29, 26}, {44, 26}, {37, 19}}) {
    EXPECT_GT(boxOf(cross, c, cx - 1, cy - 1, cx + 2, cy + 2).n, 0) << cx << "," << cy;
  }
  // A narrow rectangle still gets a 6-pixel mark.
  auto small = *gfx::Image::New(20, 20);
  drawVerdict(small, false, c, Rect{10, 5, 4, 4});
  Box m = boxOf(small, c);
  EXPECT_GE(m.X0, 8);
  EXPECT_LE(m.X1, 13);
  EXPECT_LE(m.Y1, 10);
}

TEST_F(SocketsTest, DropCheckAcceptsAndShowsTheItem) {
  Drag drag;
  const DragPayload gem{.Kind = "gem", .ID = "ruby", .Icon = "heart"};
  const DropAccepts gems = [](const DragPayload& p) { return p.Kind == "gem"; };
  std::vector<Socket> doll = {{.X = 8, .Y = 10}};
  struct Tick {
    DropCheckResult res;
    gfx::Image img;   // the window's content
    gfx::Image full;  // the whole finished frame, the dragged item included
    Rect slot;
  };
  // One tick: the pointer at (x, y), the button released or not; the check on the socket.
  auto tick = [&](double x, double y, bool released, const DropAccepts& accepts) {
    Input in;
    in.SetMouse(x, y, false);
    in.SetButton(!released, released);
    Frame f = frame(std::move(in));
    detail::core(f).drag = &drag;
    Window w = window(f);
    PaperdollState st;
    PaperdollResult r = Paperdoll(w, st, doll, opts);
    DropCheckResult res = DropCheck(w, r.Slots[0], accepts);
    gfx::Image img = content(w);
    w.End();
    f.Finish();
    auto full = *gfx::Image::New(600, 300);
    f.Draw(full);
    return Tick{res, std::move(img), std::move(full), r.Slots[0]};
  };

  // No drag: nothing.
  Tick none = tick(100, 90, false, gems);
  EXPECT_FALSE(none.res.Over);
  EXPECT_FALSE(none.res.Dropped);
  const Rect s = none.slot;  // (88, 67)
  EXPECT_EQ(none.img.At(s.X, s.Y), slotC);

  drag.active = gem;
  Tick outside = tick(10, 10, false, gems);
  EXPECT_FALSE(outside.res.Over);
  EXPECT_EQ(outside.img.At(s.X, s.Y), slotC);

  // Over an accepting socket: lit with a tick, but no drop until the release. With the pointer
  // at the slot's centre the dragged item covers the whole slot; the tick, in the slot's top
  // right corner, is drawn above it.
  Tick over = tick(s.X + 18, s.Y + 18, false, gems);
  ASSERT_TRUE(over.res.Over);
  EXPECT_EQ(over.res.Over->ID, "ruby");
  EXPECT_FALSE(over.res.Dropped);
  EXPECT_EQ(over.img.At(s.X, s.Y), highlightC);
  EXPECT_EQ(over.full.At(s.X + 10, s.Y + 10), iconC);  // the dragged item lies over the slot
  Box mark = boxOf(over.full, th->Color(Tone::Good), s.X, s.Y, s.X + 36, s.Y + 36);
  EXPECT_GT(mark.n, 0);
  EXPECT_GE(mark.X0, s.X + 18);
  EXPECT_LE(mark.Y1, s.Y + 18);
  EXPECT_EQ(boxOf(over.full, th->Color(Tone::Bad)).n, 0);
  EXPECT_TRUE(drag.active);

  // A refusing check shows a cross and never reports a drop.
  const DropAccepts nothing = [](const DragPayload&) { return false; };
  Tick refused = tick(s.X + 5, s.Y + 5, false, nothing);
  ASSERT_TRUE(refused.res.Over);
  EXPECT_FALSE(refused.res.Dropped);
  EXPECT_GT(boxOf(refused.full, th->Color(Tone::Bad), s.X + 18, s.Y, s.X + 36, s.Y + 18).n, 0);
  Tick let = tick(s.X + 5, s.Y + 5, true, nothing);
  ASSERT_TRUE(let.res.Over);
  EXPECT_FALSE(let.res.Dropped);  // released there, the drag ends with no target taking it
  EXPECT_TRUE(drag.loose);
  EXPECT_EQ(boxOf(let.full, th->Color(Tone::Bad)).n, 0);  // and no verdict is left over
  drag.active = gem;

  // Released over the accepting socket: dropped, the drag ends, and the socket shows the item.
  Tick dropped = tick(s.X + 5, s.Y + 5, true, gems);
  ASSERT_TRUE(dropped.res.Dropped);
  EXPECT_EQ(dropped.res.Dropped->ID, "ruby");
  EXPECT_FALSE(drag.active);
  doll[0].Slot.Icon = dropped.res.Dropped->Icon;
  Tick shown = tick(s.X + 5, s.Y + 5, false, gems);
  EXPECT_FALSE(shown.res.Over);
  EXPECT_EQ(shown.img.At(s.X + 10, s.Y + 10), iconC);
}

// A bag item dragged out of a grid by its number lands on a labelled socket, which reads the
// number and the typed value back; a payload whose value is of another type is refused there.
TEST_F(SocketsTest, DragByNumberFromAGridOntoASocket) {
  struct BagPlace {
    int32_t bag, cell;
  };
  Drag drag;
  const std::vector<Cell> bag = {{.Icon = "heart"}, {}, {.Icon = "heart", .Qty = 3}};
  const GridOpts gridOpts{.Drag = [](int cell) -> std::optional<DragPayload> {
    DragPayload p{.Kind = "item", .Icon = "heart", .Value = 1000 + cell};
    p.Typed.Set(BagPlace{7, cell});
    return p;
  }};
  const std::vector<Socket> doll = {{.X = 8, .Y = 10, .Label = "Chest"}};
  const DropAccepts places = [](const DragPayload& p) {
    return p.Typed.Get<BagPlace>().has_value();
  };
  ListState gridSt;
  PaperdollState dollSt;
  Rect cell, socket;
  auto tick = [&](Rect at, bool click, bool down, bool released) {
    Input in;
    in.SetMouse(std::floor(at.X + at.W / 2), std::floor(at.Y + at.H / 2), click);
    in.SetButton(down, released);
    Frame f = frame(std::move(in));
    detail::core(f).drag = &drag;
    f.Begin();
    Window w = window(f);
    Grid(w, gridSt, bag, gridOpts);
    if (auto r = gridSt.RowRect(2)) cell = *r;
    socket = Paperdoll(w, dollSt, doll, opts).Slots[0];
    DropCheckResult res = DropCheck(w, socket, places);
    w.End();
    f.Finish();
    return res;
  };
  tick(Rect{-10, -10, 0, 0}, false, false, false);  // finds the cell and the socket
  ASSERT_GT(cell.W, 0);
  tick(cell, true, true, false);
  tick(Rect{cell.X + 10, cell.Y, cell.W, cell.H}, false, true, false);
  ASSERT_TRUE(drag.active);
  EXPECT_EQ(tick(socket, false, true, false).Over->Value, 1002);
  const DropCheckResult dropped = tick(socket, false, false, true);
  ASSERT_TRUE(dropped.Dropped);
  EXPECT_EQ(dropped.Dropped->Value, 1002);
  const std::optional<BagPlace> place = dropped.Dropped->Typed.Get<BagPlace>();
  ASSERT_TRUE(place);
  EXPECT_EQ(place->bag, 7);
  EXPECT_EQ(place->cell, 2);
  EXPECT_FALSE(dropped.Dropped->Typed.Get<int64_t>());

  drag.active = DragPayload{.Kind = "item", .Value = 1002};
  drag.active->Typed.Set(int64_t{2});
  const DropCheckResult refused = tick(socket, false, false, true);
  ASSERT_TRUE(refused.Over);
  EXPECT_FALSE(refused.Dropped);
  EXPECT_FALSE(refused.Over->Typed.Get<BagPlace>());
  EXPECT_TRUE(drag.loose);
}

TEST_F(SocketsTest, SameContentDrawsTheSameSteps) {
  // The forms that answer into the caller's storage lay out what the others answer, and a
  // figure and strip built again from equal content compare equal with the previous tick's.
  const std::vector<SocketSpec> strip = {{.Label = "Fire", .Mark = "+3"},
                                         {.Label = "Empty", .Highlight = true}};
  PaperdollResult kept;
  std::vector<Rect> keptRects;
  auto build = [&](const std::vector<Socket>& doll, const std::vector<SocketSpec>& specs) {
    Frame f = frame();
    Window w = window(f, 412);
    PaperdollState st;
    Paperdoll(w, st, doll, opts, kept);
    Sockets(w, specs, keptRects);
    w.End();
    return f;
  };
  const Frame base = build(sockets, strip);
  {
    Frame f = frame();
    Window w = window(f, 412);
    PaperdollState st;
    EXPECT_EQ(Paperdoll(w, st, sockets, opts).Slots, kept.Slots);
    EXPECT_EQ(Sockets(w, strip), keptRects);
    w.End();
  }
  EXPECT_TRUE(build(sockets, strip).SameDrawing(base));
  std::vector<Socket> more = sockets;
  more[1].Slot.Qty = 2;
  EXPECT_FALSE(build(more, strip).SameDrawing(base));
  std::vector<SocketSpec> relabelled = strip;
  relabelled[0].Label = "Frost";
  EXPECT_FALSE(build(sockets, relabelled).SameDrawing(base));
}

}  // namespace
}  // namespace kestrel::ui
