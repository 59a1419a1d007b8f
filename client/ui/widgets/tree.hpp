// Requirement trees: nodes placed on a grid of columns and rows (row 0 at the bottom), each a
// box with a wrapped label, with a line from each node down to every node it requires. The
// arrow keys move the selection to the nearest node in their direction; a click selects and
// reports a node.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "client/ui/core/window.hpp"
#include "client/ui/theme/types.hpp"

namespace kestrel::ui {

struct TreeNode {
  int Col = 0;   // first grid column
  int Row = 0;   // grid row counted from the bottom
  int Span = 0;  // columns covered; below 1 counts as 1
  std::string Label{};
  ui::Tone Tone = ui::Tone::Text;  // box and text; above 10 the box takes the text colour
  bool Filled = false;             // fill at a third of the tone's brightness, else dark glass
  std::vector<int> Requires{};     // indices of required nodes; others are ignored
};

struct TreeOpts {
  int Cols = 0;       // least number of grid columns
  int Rows = 0;       // least number of grid rows
  double Height = 0;  // 0 or less: the window's remaining room
  bool NoKeys = false;
};

// What a tree remembers of one node's label between ticks: the lines it was wrapped into for
// a box of the given inner width and number of lines, so that it is wrapped again only when
// the label or its box changes.
struct treeLabel {
  std::string text;
  double width = -1;
  size_t most = 0;
  std::vector<std::string> lines;
};

// TreeState is kept by the caller.
struct TreeState {
  int Selected = 0;
  const Theme* labelTheme = nullptr;  // the theme labels were wrapped in
  std::vector<treeLabel> labels{};
};

struct TreeResult {
  int Clicked = -1;         // the node clicked this tick, or -1
  std::vector<Rect> Boxes;  // every node's box in node order; empty when there is no grid
};

// Tree lays out, handles and records a tree at the window's content cursor.
TreeResult Tree(Window& w, TreeState& st, const std::vector<TreeNode>& nodes, const TreeOpts& opts);
// The same writing the boxes over the caller's boxes, whose storage is reused; answers the
// node clicked this tick, or -1.
int Tree(Window& w, TreeState& st, const std::vector<TreeNode>& nodes, const TreeOpts& opts,
         std::vector<Rect>& boxes);

// The node an arrow key moves to from node from, or -1: (dx, dy) is (0, 1) up, (0, -1) down,
// (-1, 0) left and (1, 0) right. Vertical moves prefer the nearest row, then the nearest
// column; horizontal moves prefer the same row. Ties go to the first node.
int treeStep(const std::vector<TreeNode>& nodes, int from, int dx, int dy);

}  // namespace kestrel::ui
