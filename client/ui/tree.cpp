// Trees: box layout on the column and row grid, arrow-key steps to the nearest node, clicks,
// and the drawing of requirement lines, boxes and centred labels.
#include "client/ui/tree.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "client/ui/draw.hpp"

namespace kestrel::ui {

namespace {

int span(const TreeNode& n) {
  // A span below 1 counts as one column, in layout, drawing and navigation alike.
  return std::max(1, n.Span);
}

double centreCol(const TreeNode& n) {
  // Col 2 with Span 3 has its centre at 3.5.
  return n.Col + span(n) / 2.0;
}

// Whether x lies within r's horizontal extent, ends included.
bool within(double x, Rect r) {
  return r.X <= x && x <= r.X + r.W;
}

// A copy of everything drawTree needs, captured by value in the deferred draw call, so it stays
// valid after Tree returns.
struct treePicture {
  const Theme* th = nullptr;
  std::vector<TreeNode> nodes;
  std::vector<Rect> boxes;
  int selected = -1;
};

void drawTree(gfx::Image& dst, const treePicture& p) {
  const Theme& th = *p.th;
  const int n = static_cast<int>(p.nodes.size());
  const gfx::Color dim = th.Color(Tone::Dim);
  for (int i = 0; i < n; i++) {
    const Rect nb = p.boxes[i];
    // Lines run from a node's bottom to its requirement's top and are drawn before the boxes,
    // which are painted over them; requirement indices outside the node list are ignored.
    for (int req : p.nodes[i].Requires) {
      if (req < 0 || req >= n) continue;
      const Rect rb = p.boxes[req];
      const double nc = nb.X + nb.W / 2, rc = rb.X + rb.W / 2;
      // An end moves to the other box's centre when that centre lies over its own box: if only the
      // requirement's centre is over the node, the line drops straight at that x; when neither is,
      // it joins the two centres.
      const double x0 = within(rc, nb) ? rc : nc, x1 = within(nc, rb) ? nc : rc;
      gfx::StrokeLine(dst, x0, nb.Y + nb.H, x1, rb.Y, 1, dim, false);
    }
  }
  const double lh = th.lineH;
  for (int i = 0; i < n; i++) {
    const TreeNode& node = p.nodes[i];
    const Rect b = p.boxes[i];
    if (b.W <= 0 || b.H <= 0) continue;
    const gfx::Color c = th.Color(node.Tone);
    // Filled nodes get their tone at a third of its brightness; others get a translucent black.
    const gfx::Color fill =
        node.Filled ? gfx::Color{static_cast<uint8_t>(c.R / 3), static_cast<uint8_t>(c.G / 3),
                                 static_cast<uint8_t>(c.B / 3), 255}
                    : gfx::Color{0, 0, 0, 160};
    gfx::FillRect(dst, b.X, b.Y, b.W, b.H, fill, false);
    gfx::StrokeRect(dst, b.X + 0.5, b.Y + 0.5, b.W - 1, b.H - 1, 1, c, false);
    if (i == p.selected) {
      gfx::StrokeRect(dst, b.X - 2, b.Y - 2, b.W + 4, b.H + 4, 1, th.Color(Tone::Highlight), false);
    }
    const double tw = b.W - 6;
    std::vector<std::string> lines = wrap(th, node.Label, tw);
    // At least one line is kept; when the label overflows, the last kept line gets "..." fitted to
    // the width.
    const size_t most = static_cast<size_t>(std::max(1.0, std::floor((b.H - 4) / lh)));
    if (lines.size() > most) {
      lines.resize(most);
      lines.back() = fit(th, lines.back() + "...", tw);
    }
    const double y0 = b.Y + std::floor((b.H - lines.size() * lh) / 2);
    for (size_t k = 0; k < lines.size(); k++) {
      const double x = b.X + std::floor((b.W - th.TextWidth(lines[k])) / 2);
      drawText(dst, th, lines[k], node.Tone, x, y0 + k * lh);
    }
  }
}

}  // namespace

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
      // Row grows upward, since row 0 is laid out at the bottom, so dy 1 looks at higher rows.
      if (!(dRow * dy > 0)) continue;
      score = 100 * std::abs(dRow) + std::abs(dCol);
    } else {
      if (!(dCol * dx > 0)) continue;
      // Both directions score 100 * |dRow| + |dCol|, strongly preferring the same row: moving
      // right from centre 1.5 on row 0, a node at 4.5 on row 0 scores 3 while one at 2.5 on row 1
      // scores 101. Ties keep the lower index.
      score = std::abs(dCol) + 100 * std::abs(dRow);
    }
    if (best < 0 || score < bestScore) best = i, bestScore = score;
  }
  return best;
}

TreeResult Tree(Window& w, TreeState& st, const std::vector<TreeNode>& nodes,
                const TreeOpts& opts) {
  long long cols = opts.Cols, rows = opts.Rows;
  for (const TreeNode& n : nodes) {
    // The 0LL keeps Col + span from overflowing int; the grid grows to hold every node.
    cols = std::max(cols, 0LL + n.Col + span(n));
    rows = std::max(rows, 0LL + n.Row + 1);
  }
  // With no grid the window's cursor is not advanced.
  if (cols <= 0 || rows <= 0) return {};

  const Theme* th = &w.theme();
  const double lh = th->lineH;
  const double height = opts.Height > 0 ? opts.Height : w.room();
  // With lh 16, height 200 and 3 rows, rowPitch is min(58, 70) = 58 and boxH min(38, 48) = 38; the
  // 10-pixel gutter under each box is the rest of the pitch.
  const double rowPitch = std::min(2 * lh + 26, std::floor((height + 10) / rows));
  const double boxH = std::min(2 * lh + 6, rowPitch - 10);
  // The + 10 gives back the gutter of the last column, since boxes are the pitch minus 10 wide.
  const double colPitch = std::floor((w.w - 2 * w.pad() + 10) / cols);
  const double left = w.x + w.pad(), top = w.cy;

  TreeResult res;
  for (const TreeNode& n : nodes) {
    res.Boxes.push_back(Rect{std::round(left + n.Col * colPitch),
                             std::round(top + (rows - n.Row - 1) * rowPitch),
                             span(n) * colPitch - 10, boxH});
  }
  w.cy += rows * rowPitch - 10 + th->Spacing.Gap;
  if (nodes.empty()) return res;

  const int count = static_cast<int>(nodes.size());
  // An out-of-range selection, as after the node list shrinks, resets to the first node.
  if (st.Selected < 0 || st.Selected >= count) st.Selected = 0;
  Input& in = *w.f->In;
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
      if (!in.TakeKey(a.key)) continue;
      if (int to = treeStep(nodes, st.Selected, a.dx, a.dy); to >= 0) st.Selected = to;
    }
  }
  if (in.Clicked) {
    for (int i = 0; i < count; i++) {
      // The click is taken only when it lands on a box, so a miss stays for other widgets.
      if (res.Boxes[i].Contains(in.MouseX, in.MouseY) && in.TakeClick()) {
        st.Selected = res.Clicked = i;
        break;
      }
    }
  }

  w.draw(
      [p = treePicture{th, nodes, res.Boxes, st.Selected}](gfx::Image& dst) { drawTree(dst, p); });
  return res;
}

}  // namespace kestrel::ui
