#include "client/ui/widgets/tree.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "client/ui/theme/testtheme.hpp"
#include "client/ui/theme/text.hpp"
#include "client/ui/widgets/content_test.hpp"

namespace kestrel::ui {
namespace {

// Test theme: lineH 13, Padding 6, Gap 4. A 212-wide window at (0, 0): content from (6, 27),
// inner width 200. Four columns give a column pitch of 52 (boxes 42 wide per column); three
// rows in a height of 146 give a row pitch of 52, boxes 32 high.
//
//   row 2:        [  3 Master  ]
//   row 1:  [  2 Smith   ]
//   row 0:  [0]               [  1 Forge  ]
class TreeTest : public ::testing::Test {
 protected:
  Frame frame(Input in = Input{}) { return NewFrame(th.get(), std::move(in), 400, 400); }
  Window window(Frame& f) { return f.Window(WindowSpec{.X = 0, .Y = 0, .Width = 212}); }
  gfx::Image content(const Window& w) { return testing::windowContent(w, 400, 260); }

  std::unique_ptr<Theme> th = testing::testTheme();
  std::vector<TreeNode> nodes = {
      {.Col = 0, .Row = 0, .Label = "Base"},
      {.Col = 2, .Row = 0, .Span = 2, .Label = "Forge", .Tone = Tone::Good, .Filled = true},
      {.Col = 0, .Row = 1, .Span = 2, .Label = "Smith", .Requires = {0}},
      {.Col = 1, .Row = 2, .Span = 2, .Label = "Master", .Requires = {2, 1}},
  };
  TreeOpts opts{.Cols = 4, .Height = 146};
};

// The x range of pixels of colour c on row y between x0 and x1; {-1, -1} when none.
std::pair<int, int> runOn(const gfx::Image& img, gfx::Color c, int y, int x0, int x1) {
  int lo = -1, hi = -1;
  for (int x = x0; x <= x1; x++) {
    if (img.At(x, y) != c) continue;
    if (lo < 0) lo = x;
    hi = x;
  }
  return {lo, hi};
}

TEST_F(TreeTest, Layout) {
  Frame f = frame();
  Window w = window(f);
  TreeState st;
  TreeResult r = Tree(w, st, nodes, opts);
  EXPECT_EQ(r.Clicked, -1);
  EXPECT_EQ(r.Boxes, (std::vector<Rect>{
                         {6, 131, 42, 32}, {110, 131, 94, 32}, {6, 79, 94, 32}, {58, 27, 94, 32}}));
  EXPECT_EQ(w.ContentY(), 27 + 3 * 52 - 10 + 4);

  struct Case {
    const char* what;
    std::vector<TreeNode> nodes;
    TreeOpts opts;
    std::vector<Rect> want;
    double wantY;
  } cases[] = {
      // Span 0 covers one column; the tree is as wide as its widest node needs.
      {"span 0", {{.Col = 1, .Span = 0}}, {}, {{6 + 105, 27, 95, 32}}, 27 + 52 - 10 + 4},
      // A tall window: the row pitch stops at 2 lineH + 26.
      {"tall", {{.Row = 2}}, {.Rows = 3}, {{6, 27, 200, 32}}, 27 + 3 * 52 - 10 + 4},
      // A short height squeezes the rows and their boxes.
      {"short", {{.Row = 1}}, {.Height = 40}, {{6, 27, 200, 15}}, 27 + 2 * 25 - 10 + 4},
      // No nodes, but a grid: the height is reserved.
      {"empty", {}, {.Cols = 2, .Rows = 2}, {}, 27 + 2 * 52 - 10 + 4},
      // No grid at all: nothing.
      {"none", {}, {}, {}, 27},
  };
  for (const Case& c : cases) {
    Frame g = frame();
    Window v = window(g);
    TreeState s{.Selected = 9};
    TreeResult got = Tree(v, s, c.nodes, c.opts);
    EXPECT_EQ(got.Boxes, c.want) << c.what;
    EXPECT_EQ(v.ContentY(), c.wantY) << c.what;
    EXPECT_EQ(s.Selected, c.nodes.empty() ? 9 : 0) << c.what;
  }
}

TEST_F(TreeTest, RequirementLines) {
  Frame f = frame();
  Window w = window(f);
  TreeState st{.Selected = 3};
  Tree(w, st, nodes, opts);
  auto img = content(w);
  const gfx::Color dim = th->Color(Tone::Dim);

  // Smith (centre 53) needs Base (centre 27): Base's centre lies within Smith, so the line is
  // straight down at x 27 from Smith's bottom edge (111) to Base's top edge (131).
  int top = -1, bottom = -1;
  for (int y = 100; y < 140; y++) {
    if (runOn(img, dim, y, 20, 34).first < 0) continue;
    if (top < 0) top = y;
    bottom = y;
  }
  EXPECT_EQ(top, 111);
  EXPECT_EQ(bottom, 130);
  auto [lo, hi] = runOn(img, dim, 120, 0, 140);
  EXPECT_GE(lo, 26);
  EXPECT_LE(hi, 27);

  // Master (58..152, centre 105) needs Smith (centre 53) and Forge (centre 157): neither
  // centre lies within the other's box, so both lines run from (105, 59) to the required
  // node's centre on its top edge, (53, 79) and (157, 131).
  auto near = [&](double x0, double y0, double x1, double y1, double t) {
    const double x = x0 + (x1 - x0) * t, y = y0 + (y1 - y0) * t;
    auto [a, b] =
        runOn(img, dim, static_cast<int>(y), static_cast<int>(x) - 2, static_cast<int>(x) + 2);
    return a >= 0;
  };
  for (double t : {0.2, 0.5, 0.9}) {
    EXPECT_TRUE(near(105, 59, 53, 79, t)) << t;
    EXPECT_TRUE(near(105, 59, 157, 131, t)) << t;
  }
  EXPECT_EQ(runOn(img, dim, 120, 30, 140).first, -1);  // nothing else between the rows

  // Requirements outside the node list draw nothing.
  std::vector<TreeNode> bad = nodes;
  bad[3].Requires = {2, 1, -1, 4, 99};
  Frame g = frame();
  Window v = window(g);
  TreeState s{.Selected = 3};
  Tree(v, s, bad, opts);
  auto other = content(v);
  for (int y = 0; y < 260; y++)
    for (int x = 0; x < 400; x++) ASSERT_EQ(other.At(x, y), img.At(x, y)) << x << "," << y;
}

TEST_F(TreeTest, BoxesAndLabels) {
  Frame f = frame();
  Window w = window(f);
  TreeState st{.Selected = 3};
  std::vector<TreeNode> ns = nodes;
  ns[0].Label = "aaa bbb ccc";  // three lines in a box with room for two
  ns[2].Tone = static_cast<Tone>(12);
  Tree(w, st, ns, opts);
  auto img = content(w);

  // Forge: filled at a third of its tone's brightness, outlined in its tone.
  const gfx::Color good = th->Color(Tone::Good);
  EXPECT_EQ(img.At(112, 133),
            (gfx::Color{static_cast<uint8_t>(good.R / 3), static_cast<uint8_t>(good.G / 3),
                        static_cast<uint8_t>(good.B / 3), 255}));
  EXPECT_EQ(img.At(110, 131), good);
  EXPECT_EQ(img.At(203, 162), good);
  EXPECT_EQ(img.At(204, 162).A, 0);
  // Smith: translucent black inside, a tone above 10 outlines in the text colour.
  EXPECT_EQ(img.At(8, 81), (gfx::Color{0, 0, 0, 160}));
  EXPECT_EQ(img.At(6, 79), th->Color(Tone::Text));
  // Master is selected: a highlight frame two pixels outside its box.
  const gfx::Color hl = th->Color(Tone::Highlight);
  EXPECT_TRUE(img.At(55, 40) == hl || img.At(56, 40) == hl);
  EXPECT_NE(img.At(57, 40), hl);
  EXPECT_NE(img.At(8, 81), hl);

  // Base's label keeps two lines, the last shortened with "...", each centred.
  auto want = *gfx::Image::New(400, 260);
  gfx::FillRect(want, 6, 131, 42, 32, gfx::Color{0, 0, 0, 160}, false);
  const std::string second = Fit(*th, "bbb...", 36);
  EXPECT_LT(second.size(), 6u);
  DrawText(want, *th, "aaa", Tone::Text, 6 + std::floor((42 - th->TextWidth("aaa")) / 2), 134);
  DrawText(want, *th, second, Tone::Text, 6 + std::floor((42 - th->TextWidth(second)) / 2), 147);
  int ink = 0;
  for (int y = 132; y < 162; y++)
    for (int x = 7; x < 47; x++) {
      ASSERT_EQ(img.At(x, y), want.At(x, y)) << x << "," << y;
      ink += img.At(x, y) == th->Color(Tone::Text);
    }
  EXPECT_GT(ink, 0);
}

// The same tree in the same state records equal steps; the selection and a label make them
// differ, and a label changed under a kept state is wrapped again, not taken from the state.
TEST_F(TreeTest, SameTreeSameSteps) {
  TreeState st{.Selected = 3};
  auto tick = [&](TreeState& state, const std::vector<TreeNode>& ns) {
    Frame f = frame();
    {
      Window w = window(f);
      Tree(w, state, ns, opts);
      w.End();
    }
    return f;
  };
  const Frame first = tick(st, nodes);
  EXPECT_TRUE(tick(st, nodes).SameDrawing(first));
  st.Selected = 2;
  EXPECT_FALSE(tick(st, nodes).SameDrawing(first));
  st.Selected = 3;

  std::vector<TreeNode> renamed = nodes;
  renamed[2].Label = "Blacksmith of note";
  const Frame again = tick(st, renamed);
  EXPECT_FALSE(again.SameDrawing(first));
  TreeState fresh{.Selected = 3};
  const Frame want = tick(fresh, renamed);
  EXPECT_TRUE(again.SameDrawing(want));
  auto a = *gfx::Image::New(400, 260), b = *gfx::Image::New(400, 260);
  again.Draw(a);
  want.Draw(b);
  for (int y = 79; y < 111; y++)
    for (int x = 6; x < 100; x++) ASSERT_EQ(a.At(x, y), b.At(x, y)) << x << "," << y;
}

TEST_F(TreeTest, BoxesWithNoRoomDrawNothing) {
  // Two rows in 10 pixels: boxes of height 0; in a window narrower than the column gaps, boxes
  // of no width. Neither draws a fill, an outline or a label, and clicks find no box.
  for (double width : {212.0, 20.0}) {
    Input in;
    in.SetMouse(10, 28, true);
    Frame f = frame(std::move(in));
    Window w = f.Window(WindowSpec{.X = 0, .Y = 0, .Width = width});
    TreeState st;
    const double height = width > 100 ? 10 : 146;
    TreeResult r = Tree(w, st, {{.Row = 1, .Label = "Base"}, {.Col = 3, .Label = "Top"}},
                        TreeOpts{.Height = height});
    ASSERT_EQ(r.Boxes.size(), 2u);
    EXPECT_TRUE(r.Boxes[0].H <= 0 || r.Boxes[0].W <= 0) << width;
    EXPECT_EQ(r.Clicked, -1) << width;
    EXPECT_FALSE(f.In()->ClickUsed()) << width;
    auto img = content(w);
    for (int y = 0; y < 260; y++)
      for (int x = 0; x < 400; x++) ASSERT_EQ(img.At(x, y).A, 0) << width << ": " << x << "," << y;
  }
}

TEST_F(TreeTest, StepToNearestNode) {
  struct Case {
    int from, dx, dy, want;
  } cases[] = {
      {0, 0, 1, 2},                  // up: the nearest row first
      {3, 0, 1, -1},                 // nothing above the top row
      {2, 0, -1, 0},                 // down: nearest column within the nearest row
      {3, 0, -1, 2},  {0, 1, 0, 1},  // right: the same row before others
      {0, -1, 0, -1},                // nothing further left
      {2, -1, 0, 0},  // leftmost of its row: the nearest node further left in another row
      {1, -1, 0, 0},  {3, 1, 0, 1}, {7, 1, 0, -1},  // no such node
  };
  for (const Case& c : cases) {
    EXPECT_EQ(treeStep(nodes, c.from, c.dx, c.dy), c.want) << c.from << " " << c.dx << c.dy;
  }
  // Equal scores: the first node wins.
  std::vector<TreeNode> tie = {{.Col = 0}, {.Col = 2}, {.Col = 1, .Row = 1}};
  EXPECT_EQ(treeStep(tie, 2, 0, -1), 0);
}

TEST_F(TreeTest, KeysAndClicksSelect) {
  struct Case {
    int sel;
    std::vector<Key> keys;
    bool noKeys;
    int want;
  } cases[] = {
      {0, {Key::ArrowUp}, false, 2},
      {0, {Key::ArrowUp, Key::ArrowRight}, false, 3},  // both apply: up to Smith, then right
      {3, {Key::ArrowUp}, false, 3},
      {-5, {}, false, 0},
      {99, {Key::ArrowRight}, false, 1},  // reset to 0 first
      {0, {Key::ArrowUp}, true, 0},
  };
  for (const Case& c : cases) {
    Input in;
    for (Key k : c.keys) in.press(k);
    Frame f = frame(std::move(in));
    Window w = window(f);
    TreeState st{.Selected = c.sel};
    TreeOpts o = opts;
    o.NoKeys = c.noKeys;
    EXPECT_EQ(Tree(w, st, nodes, o).Clicked, -1);
    EXPECT_EQ(st.Selected, c.want) << c.sel;
    if (c.noKeys) {
      EXPECT_TRUE(f.In()->Pressed(Key::ArrowUp));
    }
  }

  auto click = [&](double x, double y, bool used, TreeState& st) {
    Input in;
    in.SetMouse(x, y, true);
    in.clickUsed = used;
    Frame f = frame(std::move(in));
    Window w = window(f);
    int got = Tree(w, st, nodes, opts).Clicked;
    return std::make_pair(got, f.In()->ClickUsed());
  };
  TreeState st;
  EXPECT_EQ(click(150, 140, false, st), std::make_pair(1, true));
  EXPECT_EQ(st.Selected, 1);
  EXPECT_EQ(click(50, 140, false, st), std::make_pair(-1, false));  // between boxes
  EXPECT_EQ(click(60, 30, true, st), std::make_pair(-1, true));     // click used elsewhere
  EXPECT_EQ(st.Selected, 1);
}

}  // namespace
}  // namespace kestrel::ui
