// Popups, questions, prompts and tabs: a popup menu opened by a button and kept open by
// building it every tick; a yes/no question (Y, N and Escape work too); a text prompt and a
// numeric field; tabs switching what a window shows.
#include "client/cmd/gallery/gallery.hpp"
#include "client/ui/popup.hpp"
#include "client/ui/prompt.hpp"
#include "client/ui/tabs.hpp"
#include "client/ui/toolbar.hpp"
#include "client/ui/window.hpp"
#include "client/ui/yesno.hpp"

namespace kestrel::gallery {

namespace {

using ui::Tone;

const std::vector<std::string> kTabs = {"Deck", "Hold", "Cabin"};
const std::vector<std::vector<std::string>> kTabLines = {
    {"Two cannons, port and starboard.", "A wheel that sticks when wet."},
    {"Forty barrels of fresh water.", "Timber for repairs."},
    {"The captain's chart table.", "A locked chest nobody has opened."}};

class PopupsScene : public Scene {
 public:
  void Build(ui::Frame& f, ui::Rect area) override {
    const double top = area.Y + f.Theme->Spacing.Margin;
    ui::Window ship = f.Window(ui::WindowSpec{.Title = "The Kestrel",
                                              .Subtitle = "tabs and a popup menu",
                                              .X = 16,
                                              .Y = top,
                                              .Width = 300});
    ui::Tabs(ship, tab_, kTabs, false);
    for (const std::string& line : kTabLines[tab_]) ship.Text(line, Tone::Text);
    ui::Toolbar bar(ship);
    const double left = bar.x;
    if (bar.Button("Orders...", menu_.has_value(), false)) {
      menu_ = ui::PopupState{.X = left, .Y = ship.ContentY() + bar.h + 2};
    }
    button_ = ui::Rect{left, ship.ContentY(), bar.x - left, bar.h};
    bar.End();
    ship.Text("Last order: " + order_, Tone::Dim);
    ship.End();

    if (menu_) {
      std::vector<ui::Row> orders = {{.Label = "Raise anchor"},
                                     {.Label = "Full sail"},
                                     {.Label = "Drop anchor"},
                                     {.Label = "Abandon ship", .Tone = Tone::Bad}};
      auto [chosen, closed] = ui::Popup(f, *menu_, "Orders", orders, ui::ListOpts{});
      if (chosen >= 0) order_ = orders[chosen].Label;
      if (closed || chosen >= 0) menu_.reset();
      if (menu_) menuRow_ = menu_->List.RowRect(2);
    }

    ui::Window ask =
        f.Window(ui::WindowSpec{.Title = "Question", .X = 332, .Y = top, .Width = 290});
    ask.Text("Sell the locked chest for 40 gold?", Tone::Text);
    auto [yes, no] = ui::YesNo(ask, askState_, ui::Row{.Label = "Yes, sell it"},
                               ui::Row{.Label = "No, keep it"});
    if (yes) answer_ = "Sold.";
    if (no) answer_ = "Kept.";
    ask.Text(answer_, Tone::Warn);
    ask.End();

    ui::Window name =
        f.Window(ui::WindowSpec{.Title = "Name your ship", .X = 638, .Y = top, .Width = 306});
    if (ui::Prompt(name, shipName_, ui::PromptOpts{.Label = "Ship's name", .MaxLen = 20})) {
      named_ = ui::utf8Text(shipName_.Text);
    }
    ui::Field(name, crew_,
              ui::PromptOpts{.Label = "Crew (numbers only)", .Numeric = true, .Max = 99});
    name.Text(named_.empty() ? "Type a name and press Enter." : "Named: " + named_, Tone::Dim);
    name.End();
  }

  // Types a name, opens the orders popup, and points at its third entry while the arrow keys
  // walk down to it.
  std::optional<app::Devices> Script(int step) override {
    switch (step) {
      case 0:
        return app::Devices().Type("Kestrel");
      case 1:
        return PressAt(CentreX(button_), CentreY(button_));
      case 2:
        return ReleaseAt(CentreX(button_), CentreY(button_));
      case 3:
      case 4:
        if (!menuRow_) return std::nullopt;
        return HoverAt(CentreX(*menuRow_), CentreY(*menuRow_)).Press(ui::Key::ArrowDown);
      default:
        return std::nullopt;
    }
  }

 private:
  int tab_ = 1;
  std::optional<ui::PopupState> menu_;
  std::optional<ui::Rect> menuRow_;
  ui::Rect button_;
  std::string order_ = "none";
  ui::ListState askState_;
  std::string answer_;
  ui::PromptState shipName_, crew_{.Text = U"12"};
  std::string named_;
};

}  // namespace

std::unique_ptr<Scene> MakePopups() {
  return std::make_unique<PopupsScene>();
}

}  // namespace kestrel::gallery
