// Popups, questions, prompts and tabs: a popup menu opened by a button and kept open by
// building it every tick; a yes/no question (Y, N and Escape work too); a text prompt and a
// numeric field; tabs switching what a window shows.
#include "client/cmd/gallery/gallery.hpp"
#include "client/ui/core/window.hpp"
#include "client/ui/widgets/popup.hpp"
#include "client/ui/widgets/prompt.hpp"
#include "client/ui/widgets/tabs.hpp"
#include "client/ui/widgets/toolbar.hpp"
#include "client/ui/widgets/yesno.hpp"

namespace kestrel::gallery {

namespace {

using ui::Tone;

// Tab titles; tab_ indexes both this list and kTabLines, so the two must stay the same length and
// in the same order.
const std::vector<std::string> kTabs = {"Deck", "Hold", "Cabin"};
const std::vector<std::vector<std::string>> kTabLines = {
    {"Two cannons, port and starboard.", "A wheel that sticks when wet."},
    {"Forty barrels of fresh water.", "Timber for repairs."},
    {"The captain's chart table.", "A locked chest nobody has opened."}};

class PopupsScene : public Scene {
 public:
  void Build(ui::Frame& f, ui::Rect area) override {
    const double top = area.Y + f.Theme()->Spacing.Margin;
    shipSpec_.Y = top;
    ui::Window ship = f.Window(shipSpec_);
    ui::Tabs(ship, tab_, kTabs);
    // tab_ indexes kTabLines with no bounds check, so it must stay within 0..2.
    for (const std::string& line : kTabLines[tab_]) ship.Text(line, Tone::Text);
    ui::Toolbar bar(ship);
    const bool pressed = bar.Button("Orders...", {.Active = menu_.has_value()});
    // Kept for Script, which aims its press and release at this button's centre.
    button_ = bar.Last();
    // The popup opens at the button's left edge, 2 pixels below its bottom; a button at Y 40 with
    // H 20 opens it at Y 62. Another press while it is open replaces the state.
    if (pressed) menu_ = ui::PopupState{.X = button_.X, .Y = button_.Y + button_.H + 2};
    bar.End();
    ship.Text(lastOrder_, Tone::Dim);
    ship.End();

    if (menu_) {
      // Built on every tick while menu_ holds state, which keeps it open; chosen is an index into
      // orders_, or negative when nothing was picked.
      auto [chosen, closed] = ui::Popup(f, *menu_, "Orders", orders_, ui::ListOpts{});
      if (chosen >= 0) lastOrder_ = "Last order: " + orders_[chosen].Label;
      // Picking an entry closes the menu, just as an explicit close does.
      if (closed || chosen >= 0) menu_.reset();
      // Row index 2 is "Drop anchor", the row the script points at. This is not cleared when the
      // menu closes.
      if (menu_) menuRow_ = menu_->List.RowRect(2);
    }

    askSpec_.Y = top;
    ui::Window ask = f.Window(askSpec_);
    ask.Text("Sell the locked chest for 40 gold?", Tone::Text);
    // answer_ starts empty, so no answer shows until Yes or No is chosen.
    auto [yes, no] = ui::YesNo(ask, askState_, yes_, no_);
    if (yes) answer_ = "Sold.";
    if (no) answer_ = "Kept.";
    ask.Text(answer_, Tone::Warn);
    ask.End();

    nameSpec_.Y = top;
    ui::Window name = f.Window(nameSpec_);
    if (ui::Prompt(name, shipName_, nameOpts_)) {
      const std::string named = ui::utf8Text(shipName_.Text);
      // An empty name brings back the opening hint instead of showing a bare "Named: ".
      named_ = named.empty() ? "Type a name and press Enter." : "Named: " + named;
    }
    // crew_ starts as "12"; crewOpts_ makes the field numeric with a maximum of 99.
    ui::Field(name, crew_, crewOpts_);
    name.Text(named_, Tone::Dim);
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
        // menuRow_ is set only after the popup has been built on an earlier tick; without it the
        // script ends here.
        if (!menuRow_) return std::nullopt;
        // Steps 3 and 4 each press ArrowDown, so the highlight moves down two rows.
        return HoverAt(CentreX(*menuRow_), CentreY(*menuRow_)).Press(ui::Key::ArrowDown);
      default:
        return std::nullopt;
    }
  }

 private:
  // What the windows show, made once or when it changes.
  ui::WindowSpec shipSpec_{
      .Title = "The Kestrel", .Subtitle = "tabs and a popup menu", .X = 16, .Width = 300};
  ui::WindowSpec askSpec_{.Title = "Question", .X = 332, .Width = 290};
  ui::WindowSpec nameSpec_{.Title = "Name your ship", .X = 638, .Width = 306};
  const std::vector<ui::Row> orders_ = {{.Label = "Raise anchor"},
                                        {.Label = "Full sail"},
                                        {.Label = "Drop anchor"},
                                        {.Label = "Abandon ship", .Tone = Tone::Bad}};
  const ui::Row yes_{.Label = "Yes, sell it"}, no_{.Label = "No, keep it"};
  const ui::PromptOpts nameOpts_{.Label = "Ship's name", .MaxLen = 20};
  const ui::PromptOpts crewOpts_{.Label = "Crew (numbers only)", .Numeric = true, .Max = 99};
  std::string lastOrder_ = "Last order: none";
  // Starts on the second tab, "Hold".
  int tab_ = 1;
  std::optional<ui::PopupState> menu_;
  std::optional<ui::Rect> menuRow_;
  ui::Rect button_;
  ui::ListState askState_;
  std::string answer_;
  ui::PromptState shipName_, crew_{.Text = U"12"};
  std::string named_ = "Type a name and press Enter.";
};

}  // namespace

std::unique_ptr<Scene> MakePopups() {
  return std::make_unique<PopupsScene>();
}

}  // namespace kestrel::gallery
