// Trees: a requirement tree on a grid of columns and rows (row 0 at the bottom), each node a box
// with a line down to what it requires. The arrow keys walk the nodes; a click selects one.
#include <algorithm>

#include "client/cmd/gallery/gallery.hpp"
#include "client/ui/core/window.hpp"
#include "client/ui/widgets/tooltip.hpp"
#include "client/ui/widgets/tree.hpp"

namespace kestrel::gallery {

namespace {

using ui::Tone;

// A shipwright's skills: the basics at the bottom, the ship at the top.
const std::vector<ui::TreeNode> kSkills = {
    {.Col = 0, .Row = 0, .Label = "Woodcutting", .Tone = Tone::Good, .Filled = true},
    {.Col = 2, .Row = 0, .Label = "Rope making", .Tone = Tone::Good, .Filled = true},
    {.Col = 4, .Row = 0, .Label = "Smithing", .Tone = Tone::Good, .Filled = true},
    {.Col = 0, .Row = 1, .Label = "Planks", .Tone = Tone::Good, .Filled = true, .Requires = {0}},
    {.Col = 2, .Row = 1, .Label = "Rigging", .Tone = Tone::Highlight, .Requires = {1}},
    {.Col = 4, .Row = 1, .Label = "Nails and fittings", .Tone = Tone::Highlight, .Requires = {2}},
    {.Col = 0, .Row = 2, .Span = 2, .Label = "Hull", .Tone = Tone::Text, .Requires = {3, 5}},
    {.Col = 2,
     .Row = 2,
     .Span = 2,
     .Label = "Masts and sails",
     .Tone = Tone::Text,
     .Requires = {4, 3}},
    {.Col = 4, .Row = 2, .Label = "Anchor", .Tone = Tone::Disabled, .Requires = {5}},
    {.Col = 1,
     .Row = 3,
     .Span = 3,
     .Label = "Seaworthy ship",
     .Tone = Tone::Title,
     .Requires = {6, 7, 8}},
};

// The tooltip of each skill: its name, then what it needs.
std::vector<std::vector<ui::TooltipLine>> skillTips() {
  std::vector<std::vector<ui::TooltipLine>> tips;
  for (const ui::TreeNode& n : kSkills) {
    std::vector<ui::TooltipLine> lines = {{n.Label, Tone::Title}};
    for (int need : n.Requires) lines.push_back({"needs " + kSkills[need].Label, Tone::Dim});
    if (n.Requires.empty()) lines.push_back({"a basic skill", Tone::Good});
    tips.push_back(std::move(lines));
  }
  return tips;
}

class TreesScene : public Scene {
 public:
  // What a tick shows is made once: a tick that changes nothing allocates nothing.
  void Build(ui::Frame& f, ui::Rect area) override {
    const double top = area.Y + f.Theme()->Spacing.Margin;
    treeSpec_.Y = top;
    ui::Window w = f.Window(treeSpec_);
    ui::Tree(w, state_, kSkills, ui::TreeOpts{.Cols = 5, .Rows = 4}, boxes_);
    w.End();

    // A tooltip for the node under the pointer.
    for (size_t i = 0; i < boxes_.size(); i++) {
      if (boxes_[i].Contains(f.In()->MouseX, f.In()->MouseY)) ui::Tooltip(f, tips_[i]);
    }

    infoSpec_.Y = top;
    ui::Window info = f.Window(infoSpec_);
    const ui::TreeNode& n = kSkills[std::clamp(state_.Selected, 0, int(kSkills.size()) - 1)];
    info.Text(n.Label, Tone::Title);
    info.Text(n.Filled ? "Learned." : "Not learned yet.", n.Filled ? Tone::Good : Tone::Dim);
    info.Text("Filled boxes are learned skills; the tone of a box is the caller's choice.",
              Tone::Dim);
    info.End();
  }

  // Selects "Rigging", then points at "Masts and sails" for its tooltip.
  std::optional<app::Devices> Script(int step) override {
    if (boxes_.size() < kSkills.size()) return std::nullopt;
    switch (step) {
      case 0:
        return PressAt(CentreX(boxes_[4]), CentreY(boxes_[4]));
      case 1:
        return HoverAt(CentreX(boxes_[7]), CentreY(boxes_[7]));
      default:
        return std::nullopt;
    }
  }

 private:
  ui::TreeState state_{.Selected = 9};
  std::vector<ui::Rect> boxes_;
  const std::vector<std::vector<ui::TooltipLine>> tips_ = skillTips();
  ui::WindowSpec treeSpec_{.Title = "Shipwright",
                           .Subtitle = "what each skill requires",
                           .X = 16,
                           .Width = 620,
                           .Hints = {{"Arrows", "Walk"}}};
  ui::WindowSpec infoSpec_{.Title = "Selected", .X = 652, .Width = 292};
};

}  // namespace

std::unique_ptr<Scene> MakeTrees() {
  return std::make_unique<TreesScene>();
}

}  // namespace kestrel::gallery
