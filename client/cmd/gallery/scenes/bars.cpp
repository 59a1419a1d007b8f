// Bars, meters, slots, badges and steppers: progress bars with a wound part and a caption,
// meter rows that answer clicks, vertical bars with marks, rows of item slots, framed badges
// and steppers whose arrows the caller turns into a new value.
#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "client/cmd/gallery/gallery.hpp"
#include "client/ui/core/window.hpp"
#include "client/ui/theme/text.hpp"
#include "client/ui/widgets/bars.hpp"
#include "client/ui/widgets/slots.hpp"

namespace kestrel::gallery {

namespace {

using ui::Tone;

// One meter row's source: a value out of a maximum, with the tone the meter is drawn in.
struct Stat {
  const char* Name;
  int Value, Max;
  ui::Tone Tone;
};

const Stat kStats[] = {
    {"Strength", 14, 20, Tone::Text}, {"Sailing", 18, 20, Tone::Good}, {"Luck", 4, 20, Tone::Bad}};

class BarsScene : public Scene {
 public:
  // The meters are made once. Each text reads value/max and each bar fraction is value divided by
  // max, so Strength gives "14/20" and 0.7. A Max of 0 would divide by zero.
  BarsScene() {
    for (const Stat& s : kStats) {
      meters_.push_back(
          ui::MeterSpec{.Label = s.Name,
                        .Value = std::to_string(s.Value) + "/" + std::to_string(s.Max),
                        .Tone = s.Tone,
                        .Bar = {.Frac = double(s.Value) / s.Max}});
    }
  }

  // Runs every tick. Both windows are recorded first, then the free badges and steppers. Any state
  // a click changes (meter_, counts_) takes effect on the next tick.
  void Build(ui::Frame& f, ui::Rect area) override {
    const double top = area.Y + f.Theme()->Spacing.Margin;
    // Both windows start at the same height, a margin below the top of the area.
    crewSpec_.Y = holdSpec_.Y = top;
    ui::Window crew = f.Window(crewSpec_);
    ui::Bar(crew, health_);
    ui::Bar(crew, stamina_);
    for (int i = 0; i < static_cast<int>(meters_.size()); i++) {
      // Selection is set before the meter is drawn, so a meter clicked this tick shows as selected
      // from the next tick on.
      meters_[i].Selected = i == meter_;
      if (ui::Meter(crew, meters_[i]).Clicked) meter_ = i;
    }
    crew.End();

    ui::Window hold = f.Window(holdSpec_);
    ui::VBars(hold, vbars_, 120);
    hold.Text("Quick slots", Tone::Section);
    ui::Slots(hold, quick_);
    hold.End();

    // Badges and steppers stand free on the screen, outside any window.
    const double x = 640;
    double y = top;
    ui::Badge(f, x, y, "coin", "1,250", Tone::Warn);
    ui::Badge(f, x + 110, y, "heart", "3 lives", Tone::Bad);
    // The second row of badges starts one badge height plus an 8-pixel gap lower.
    y += ui::BadgeHeight(*f.Theme()) + 8;
    ui::Badge(f, x, y, "", "Level 7", Tone::Title);
    ui::Badge(f, x + 110, y, "star", "Captain", Tone::Highlight);
    y += ui::BadgeHeight(*f.Theme()) + 16;
    for (int i = 0; i < 2; i++) {
      const char* label = i == 0 ? "Crew" : "Cannons";
      // counts_ stays within 0 to 99, so at most two digits ever go into the 16-byte buffer.
      char value[16];
      // to_chars writes no terminator; the returned end pointer gives the length of the view
      // below.
      const auto end = std::to_chars(value, value + sizeof value, counts_[i]).ptr;
      ui::StepperResult s = ui::Stepper(f, x + 90, y, std::string_view(value, end - value));
      f.add(ui::TextStep{f.Theme(), label, Tone::Text, x, y + f.Theme()->Spacing.RowPad + 2});
      // The arrow's step applies after the stepper is drawn, so the new number shows next tick.
      // The clamp holds the count in 0 to 99, so 99 plus 1 stays 99.
      counts_[i] = std::clamp(counts_[i] + s.Step, 0, 99);
      // Only the crew stepper's rectangle is kept, for Script to aim at.
      if (i == 0) stepper_ = s.R;
      y += s.R.H + 8;
    }
  }

  // Clicks the crew stepper's right arrow twice.
  std::optional<app::Devices> Script(int step) override {
    // Aims 4 pixels inside the right edge, at mid-height, of the crew stepper as laid out by the
    // last Build.
    const double right = stepper_.X + stepper_.W - 4, mid = CentreY(stepper_);
    // Press and release twice gives two clicks on the right arrow.
    switch (step) {
      case 0:
      case 2:
        return PressAt(right, mid);
      case 1:
      case 3:
        return ReleaseAt(right, mid);
      default:
        return std::nullopt;
    }
  }

 private:
  // What the scene shows, kept from tick to tick: a steady tick copies none of it.
  ui::WindowSpec crewSpec_{
      .Title = "Ada Reyes", .Subtitle = "click a meter", .X = 16, .Width = 300};
  ui::WindowSpec holdSpec_{.Title = "Hold", .Subtitle = "vertical bars", .X = 332, .Width = 290};
  ui::BarSpec health_{.Frac = 0.64, .Second = 0.12, .Label = "Health 64 / 100"};
  ui::BarSpec stamina_{.Frac = 0.3, .Label = "Stamina", .Fill = gfx::Color{70, 160, 90, 255}};
  std::vector<ui::MeterSpec> meters_;
  std::vector<ui::VBarSpec> vbars_ = {
      {.Frac = 0.8, .Label = "Water", .Value = "80", .Tone = Tone::Good, .Mark = 0.5},
      {.Frac = 0.35, .Label = "Food", .Value = "35", .Tone = Tone::Warn, .Mark = 0.5},
      {.Frac = 0.1,
       .Label = "Rum",
       .Value = "10",
       .Tone = Tone::Bad,
       .Mark = 0.25,
       .MarkTone = Tone::WarnRed},
      {.Frac = 1, .Label = "Shot", .Value = "99"}};
  std::vector<ui::SlotSpec> quick_ = {
      {.Icon = "item:apple", .Qty = 12, .Key = "1"},
      {.Icon = "item:potion_healing", .Qty = 3, .Key = "2", .Equipped = true},
      {.Icon = "item:rope", .Key = "3"},
      {.Key = "4"},
      {.Icon = "item:bottle_rum", .Qty = 0, .Key = "5", .Dim = true}};
  // Index into meters_ of the selected meter; 1 starts on Sailing.
  int meter_ = 1;
  // The crew and cannon counts, in the order the stepper loop draws them.
  int counts_[2] = {12, 4};
  ui::Rect stepper_;
};

}  // namespace

// Each call gives a new scene with its own meters and counts.
std::unique_ptr<Scene> MakeBars() {
  return std::make_unique<BarsScene>();
}

}  // namespace kestrel::gallery
