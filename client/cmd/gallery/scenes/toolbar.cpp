// Toolbars and key hints: text buttons, buttons bound to a key, dropdowns (plain and with
// icons) and a search box in rows of a window; hints in a window's footer, in a hint bar and
// bare on the screen. Clicking a hint presses its key on the next tick.
#include <cmath>

#include "client/cmd/gallery/gallery.hpp"
#include "client/ui/core/hints.hpp"
#include "client/ui/core/window.hpp"
#include "client/ui/widgets/toolbar.hpp"

namespace kestrel::gallery {

namespace {

using ui::Tone;

const std::vector<std::string> kSorts = {"By name", "By weight", "By value", "Newest first"};
const std::vector<std::string> kTools = {"Pickaxe", "Axe", "Shovel", "Sickle"};
const std::vector<std::string> kToolIcons = {"item:iron_pickaxe", "item:iron_axe",
                                             "item:iron_shovel", "item:iron_sickle"};
const std::vector<std::string> kCargo = {"Timber", "Rope",   "Nails", "Sailcloth", "Lantern",
                                         "Anchor", "Barrel", "Crate", "Oar",       "Chart"};

class ToolbarScene : public Scene {
 public:
  void Build(ui::Frame& f, ui::Rect area) override {
    const double top = area.Y + f.Theme()->Spacing.Margin;
    spec_.Y = top;
    ui::Window w = f.Window(spec_);
    ui::Toolbar row1(w);
    if (row1.Button("Repair")) status_ = "Repaired the hull.";
    if (row1.KeyButton("Craft", ui::Key::C)) status_ = "Crafted a barrel.";
    if (row1.KeyButton("Sell", ui::Key::S, {.Active = sell_})) sell_ = !sell_;
    row1.Button("Locked", {.Disabled = true});
    row1.End();

    ui::Toolbar row2(w);
    row2.Dropdown(sortMenu_, sort_, kSorts);
    sortBox_ = row2.Last();
    row2.IconDropdown(toolMenu_, tool_, kTools, kToolIcons);
    row2.End();

    ui::Toolbar row3(w);
    row3.Search(search_, "Search the cargo", 0);
    row3.End();

    // The matches are worked out again only when the search text changes.
    if (search_.Text != searched_) {
      searched_ = search_.Text;
      const std::string needle = ui::foldCase(ui::utf8Text(search_.Text));
      matches_.clear();
      for (const std::string& c : kCargo) {
        if (needle.empty() || ui::foldCase(c).find(needle) != std::string::npos) {
          matches_.push_back(&c);
        }
      }
      more_ = matches_.size() > 4 ? "... and " + std::to_string(matches_.size() - 4) + " more" : "";
    }
    for (size_t i = 0; i < matches_.size() && i < 4; i++) w.Text(*matches_[i], Tone::Text);
    if (!more_.empty()) w.Text(more_, Tone::Dim);
    w.Text(status_, Tone::Good);
    if (f.In()->TakeKey(ui::Key::Escape)) status_ = "Escape pressed (a hint can press it too).";
    w.End();

    // A hint bar with a background, and a bare row of hints, placed anywhere.
    auto [hw, hh] = ui::HintBarSize(*f.Theme(), barHints_);
    ui::HintBar(f, barHints_, std::round((f.W() - hw) / 2), f.H() - hh - f.Theme()->Spacing.Margin);
    ui::Hints(f, rowHints_, 500, top + 4);
  }

  // Opens the sort dropdown and walks down to its third entry with the arrow keys.
  std::optional<app::Devices> Script(int step) override {
    const double x = CentreX(sortBox_), y = CentreY(sortBox_);
    switch (step) {
      case 0:
        return PressAt(x, y);
      case 1:
        return ReleaseAt(x, y);
      case 2:
      case 3:
        return HoverAt(x, y).Press(ui::Key::ArrowDown);
      default:
        return std::nullopt;
    }
  }

 private:
  ui::WindowSpec spec_{.Title = "Workshop",
                       .Subtitle = "toolbars, dropdowns and search",
                       .X = 24,
                       .Width = 440,
                       .Hints = {{"C", "Craft"}, {"Esc", "Close"}}};
  const std::vector<ui::Hint> barHints_ = {
      {"W", "Sail"}, {"Space", "Fire"}, {"Tab", "Chart"}, {"M", "Map"}};
  const std::vector<ui::Hint> rowHints_ = {{"F1", "Help"}, {"F5", "Quick save"}};
  // The cargo matching the search, for the text searched last.
  std::optional<std::u32string> searched_;
  std::vector<const std::string*> matches_;
  std::string more_;
  ui::DropdownState sortMenu_, toolMenu_;
  int sort_ = 0, tool_ = 1;
  bool sell_ = false;
  ui::PromptState search_{.Text = U"r"};
  std::string status_ = "Ready.";
  ui::Rect sortBox_;
};

}  // namespace

std::unique_ptr<Scene> MakeToolbar() {
  return std::make_unique<ToolbarScene>();
}

}  // namespace kestrel::gallery
