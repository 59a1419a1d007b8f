// Trees: box layout on the column and row grid, arrow-key steps to the nearest node, clicks,
// and the drawing of requirement lines, boxes and centred labels.
#include "client/ui/widgets/tree.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "client/ui/theme/text.hpp"

namespace kestrel::ui {

namespace {

// Any Span below 1 counts as one column, so a node with Span 0 still gets one column's width and a
// centre half a column in.
int span(const TreeNode& n) {
  return std::max(1, n.Span);
}

// The node's horizontal centre in column units: Col 1 with Span 2 gives 2.0, and Col 0 with Span 0
// gives 0.5.
double centreCol(const TreeNode& n) {
  return n.Col + span(n) / 2.0;
}

// Whether x lies within r's horizontal extent, ends included.
bool within(double x, Rect r) {
  return r.X <= x && x <= r.X + r.W;
}

// A requirement line, from the bottom of a node's box to the top of a box it requires.
struct treeLink {
  double x0, y0, x1, y1;
  bool operator==(const treeLink&) const = default;
};

// One line of a label, centred in its box.
struct labelLine {
  std::string_view text;  // kept by the frame
  double x, y;
  bool operator==(const labelLine&) const = default;
};

struct treeBox {
  Rect b;
  Tone tone;
  bool filled, selected;
  Items<labelLine> lines;
  bool operator==(const treeBox&) const = default;
};

// Filled boxes take a third of each colour channel of the tone; others get translucent black. The
// outline is inset half a pixel so the 1-pixel stroke lands on the box's own edge pixels, and the
// selection frame sits 2 pixels outside the box.
void drawBox(gfx::Image& dst, const Theme& th, const treeBox& box) {
  const Rect b = box.b;
  const gfx::Color c = th.Color(box.tone);
  const gfx::Color fill =
      box.filled ? gfx::Color{static_cast<uint8_t>(c.R / 3), static_cast<uint8_t>(c.G / 3),
                              static_cast<uint8_t>(c.B / 3), 255}
                 : gfx::Color{0, 0, 0, 160};
  gfx::FillRect(dst, b.X, b.Y, b.W, b.H, fill, false);
  gfx::StrokeRect(dst, b.X + 0.5, b.Y + 0.5, b.W - 1, b.H - 1, 1, c, false);
  if (box.selected) {
    gfx::StrokeRect(dst, b.X - 2, b.Y - 2, b.W + 4, b.H + 4, 1, th.Color(Tone::Highlight), false);
  }
  for (const labelLine& l : box.lines) DrawText(dst, th, l.text, box.tone, l.x, l.y);
}

// The tree's drawing: every requirement line, then the boxes with their labels.
struct TreeStep {
  const Theme* th;
  Items<treeLink> links;
  Items<treeBox> boxes;
  void operator()(gfx::Image& dst) const {
    const gfx::Color dim = th->Color(Tone::Dim);
    for (const treeLink& l : links) gfx::StrokeLine(dst, l.x0, l.y0, l.x1, l.y1, 1, dim, false);
    for (const treeBox& b : boxes) drawBox(dst, *th, b);
  }
  bool operator==(const TreeStep&) const = default;
};

// The lines of label in a box tw wide with room for most lines: wrapped, the last one shortened
// with "..." when there are more. Kept in memo and made again only when something changed.
const std::vector<std::string>& labelLines(const Theme& th, treeLabel& memo,
                                           const std::string& label, double tw, size_t most) {
  // Theme changes are not checked here; stepOf clears the memos when the theme differs.
  if (memo.text == label && memo.width == tw && memo.most == most) return memo.lines;
  memo.text = label;
  memo.width = tw;
  memo.most = most;
  memo.lines = Wrap(th, label, tw);
  // With more lines than fit, "..." is appended to the last kept line and Fit shortens the result
  // to tw. For example, "aaa bbb ccc" with room for two becomes "aaa" and Fit("bbb...").
  if (memo.lines.size() > most) {
    memo.lines.resize(most);
    memo.lines.back() = Fit(th, memo.lines.back() + "...", tw);
  }
  return memo.lines;
}

// The tree's step: links and boxes laid out now, label lines from the state's memo.
TreeStep stepOf(Frame& f, TreeState& st, const std::vector<TreeNode>& nodes,
                const std::vector<Rect>& boxes) {
  const Theme& th = *f.Theme();
  const int n = static_cast<int>(nodes.size());
  // Counting first sizes both store arrays exactly. Each count uses the same filter as its fill
  // loop below, so every uninitialized slot gets constructed.
  size_t linkCount = 0, boxCount = 0;
  for (int i = 0; i < n; i++) {
    for (int req : nodes[i].Requires) linkCount += req >= 0 && req < n;
    boxCount += boxes[i].W > 0 && boxes[i].H > 0;
  }
  treeLink* links = f.Store().Uninitialized<treeLink>(linkCount);
  size_t k = 0;
  for (int i = 0; i < n; i++) {
    const Rect nb = boxes[i];
    for (int req : nodes[i].Requires) {
      if (req < 0 || req >= n) continue;
      const Rect rb = boxes[req];
      const double nc = nb.X + nb.W / 2, rc = rb.X + rb.W / 2;
      // If the required box's centre lies over this box, the line drops straight down at that x.
      // For example, Base's centre 27 lies within Smith (6..100), and Smith's centre 53 is not
      // within Base, so both ends sit at x 27. Otherwise the line runs from centre to centre.
      const double x0 = within(rc, nb) ? rc : nc, x1 = within(nc, rb) ? nc : rc;
      ::new (static_cast<void*>(links + k++)) treeLink{x0, nb.Y + nb.H, x1, rb.Y};
    }
  }

  // Wrapped widths depend on the theme, so memos from another theme are dropped. resize keeps one
  // memo per node index.
  if (st.labelTheme != &th) st.labels.clear();
  st.labelTheme = &th;
  st.labels.resize(nodes.size());
  const double lh = th.lineH;
  treeBox* out = f.Store().Uninitialized<treeBox>(boxCount);
  k = 0;
  for (int i = 0; i < n; i++) {
    const TreeNode& node = nodes[i];
    const Rect b = boxes[i];
    if (b.W <= 0 || b.H <= 0) continue;
    const double tw = b.W - 6;
    // At least one line always fits. A box 32 high with lh 13 gives floor(28/13) = 2.
    const size_t most = static_cast<size_t>(std::max(1.0, std::floor((b.H - 4) / lh)));
    const std::vector<std::string>& lines = labelLines(th, st.labels[i], node.Label, tw, most);
    labelLine* kept = f.Store().Uninitialized<labelLine>(lines.size());
    // The lines are centred vertically: (32 - 2*13)/2 = 3, so Base's first line sits at 131 + 3 =
    // 134.
    const double y0 = b.Y + std::floor((b.H - lines.size() * lh) / 2);
    for (size_t j = 0; j < lines.size(); j++) {
      const double x = b.X + std::floor((b.W - th.TextWidth(lines[j])) / 2);
      ::new (static_cast<void*>(kept + j)) labelLine{f.Keep(lines[j]), x, y0 + j * lh};
    }
    ::new (static_cast<void*>(out + k++))
        treeBox{b, node.Tone, node.Filled, i == st.Selected, {kept, lines.size()}};
  }
  return TreeStep{&th, {links, linkCount}, {out, boxCount}};
}

}  // namespace

// A from outside the list gives -1. Only nodes strictly in the key's direction count. The off-axis
// distance is weighted 100 times, so rows dominate vertical moves and columns dominate horizontal
// ones. Strict < keeps the first node on ties. For example, up from Base (row 0, centre 0.5)
// scores Smith 100.5 and Master 201.5.
int treeStep(const std::vector<TreeNode>& nodes, int from, int dx, int dy) {
  if (from < 0 || from >= static_cast<int>(nodes.size())) return -1;
  const TreeNode& f = nodes[from];
  int best = -1;
  double bestScore = 0;
  for (int i = 0; i < static_cast<int>(nodes.size()); i++) {
    if (i == from) continue;
    const double dRow = static_cast<double>(nodes[i].Row) - f.Row;
    const double dCol = centreCol(nodes[i]) - centreCol(f);
    double score;
    if (dy != 0) {
      // Same-row nodes never qualify for a vertical move.
      if (!(dRow * dy > 0)) continue;
      score = 100 * std::abs(dRow) + std::abs(dCol);
    } else {
      if (!(dCol * dx > 0)) continue;
      score = std::abs(dCol) + 100 * std::abs(dRow);
    }
    if (best < 0 || score < bestScore) best = i, bestScore = score;
  }
  return best;
}

TreeResult Tree(Window& w, TreeState& st, const std::vector<TreeNode>& nodes,
                const TreeOpts& opts) {
  TreeResult res;
  res.Clicked = Tree(w, st, nodes, opts, res.Boxes);
  return res;
}

int Tree(Window& w, TreeState& st, const std::vector<TreeNode>& nodes, const TreeOpts& opts,
         std::vector<Rect>& boxes) {
  boxes.clear();
  // The sums are widened to long long before adding Col and span. The grid grows to cover every
  // node, so Col 1 Span 0 makes two columns.
  long long cols = opts.Cols, rows = opts.Rows;
  for (const TreeNode& n : nodes) {
    cols = std::max(cols, 0LL + n.Col + span(n));
    rows = std::max(rows, 0LL + n.Row + 1);
  }
  // No grid at all: boxes stay empty and the cursor does not move.
  if (cols <= 0 || rows <= 0) return -1;

  const Theme* th = &w.theme();
  const double lh = th->lineH;
  const double height = opts.Height > 0 ? opts.Height : w.room();
  // A last row needs no gap, hence the +10. A height of 146 over 3 rows gives floor(156/3) = 52,
  // the cap 2*13+26. A height of 40 over 2 rows gives 25 and boxes 15 high.
  const double rowPitch = std::min(2 * lh + 26, std::floor((height + 10) / rows));
  const double boxH = std::min(2 * lh + 6, rowPitch - 10);
  // An inner width of 200 in 4 columns gives a pitch of 52, and a span-2 box is 94 wide.
  const double colPitch = std::floor((w.InnerWidth() + 10) / cols);
  const double left = w.ContentX(), top = w.ContentY();

  for (const TreeNode& n : nodes) {
    // Row 0 is at the bottom, so Row is flipped against rows.
    boxes.push_back(Rect{std::round(left + n.Col * colPitch),
                         std::round(top + (rows - n.Row - 1) * rowPitch), span(n) * colPitch - 10,
                         boxH});
  }
  // The height is reserved even when there are no nodes.
  w.Advance(rows * rowPitch - 10 + th->Spacing.Gap);
  if (nodes.empty()) return -1;

  const int count = static_cast<int>(nodes.size());
  // An out-of-range selection resets to 0 before the keys apply.
  if (st.Selected < 0 || st.Selected >= count) st.Selected = 0;
  Input& in = *w.Frame().In();
  if (!opts.NoKeys) {
    // Every arrow taken this tick applies, in this order.
    const struct {
      Key key;
      int dx, dy;
    } arrows[] = {{Key::ArrowUp, 0, 1},
                  {Key::ArrowDown, 0, -1},
                  {Key::ArrowLeft, -1, 0},
                  {Key::ArrowRight, 1, 0}};
    for (const auto& a : arrows) {
      // Taking consumes the key; with NoKeys set, the arrows stay pressed for others.
      if (!in.TakeKey(a.key)) continue;
      if (int to = treeStep(nodes, st.Selected, a.dx, a.dy); to >= 0) st.Selected = to;
    }
  }
  int clicked = -1;
  if (in.Clicked) {
    for (int i = 0; i < count; i++) {
      // TakeClick is tried only on a box under the pointer. A click that is between boxes, or
      // already used elsewhere, selects nothing.
      if (boxes[i].Contains(in.MouseX, in.MouseY) && in.TakeClick()) {
        st.Selected = clicked = i;
        break;
      }
    }
  }

  // Drawing comes after keys and clicks, so this tick's selection is what gets highlighted.
  w.draw(stepOf(w.Frame(), st, nodes, boxes));
  return clicked;
}

}  // namespace kestrel::ui
