// Bars, meters, slots, badges and steppers: progress bars with a wound part and a caption,
// meter rows that answer clicks, vertical bars with marks, rows of item slots, framed badges
// and steppers whose arrows the caller turns into a new value.
#include <algorithm>

#include "client/cmd/gallery/gallery.hpp"
#include "client/ui/draw.hpp"
#include "client/ui/slots.hpp"
#include "client/ui/widgets.hpp"
#include "client/ui/window.hpp"

namespace kestrel::gallery {

namespace {

using ui::Tone;

struct Stat {
  const char* Name;
  int Value, Max;
  ui::Tone Tone;
};

class BarsScene : public Scene {
 public:
  void Build(ui::Frame& f, ui::Rect area) override {
    const double top = area.Y + f.Theme->Spacing.Margin;
    ui::Window crew = f.Window(ui::WindowSpec{
        .Title = "Ada Reyes", .Subtitle = "click a meter", .X = 16, .Y = top, .Width = 300});
    ui::Bar(crew, ui::BarSpec{.Frac = 0.64, .Second = 0.12, .Label = "Health 64 / 100"});
    ui::Bar(crew,
            ui::BarSpec{.Frac = 0.3, .Label = "Stamina", .Fill = gfx::Color{70, 160, 90, 255}});
    for (int i = 0; i < static_cast<int>(stats_.size()); i++) {
      const Stat& s = stats_[i];
      ui::MeterResult r = ui::Meter(
          crew, ui::MeterSpec{.Label = s.Name,
                              .Value = std::to_string(s.Value) + "/" + std::to_string(s.Max),
                              .Tone = s.Tone,
                              .Bar = {.Frac = double(s.Value) / s.Max},
                              .Selected = i == meter_});
      if (r.Clicked) meter_ = i;
    }
    crew.End();

    ui::Window hold = f.Window(ui::WindowSpec{
        .Title = "Hold", .Subtitle = "vertical bars", .X = 332, .Y = top, .Width = 290});
    ui::VBars(hold,
              {{.Frac = 0.8, .Label = "Water", .Value = "80", .Tone = Tone::Good, .Mark = 0.5},
               {.Frac = 0.35, .Label = "Food", .Value = "35", .Tone = Tone::Warn, .Mark = 0.5},
               {.Frac = 0.1,
                .Label = "Rum",
                .Value = "10",
                .Tone = Tone::Bad,
                .Mark = 0.25,
                .MarkTone = Tone::WarnRed},
               {.Frac = 1, .Label = "Shot", .Value = "99"}},
              120);
    hold.Text("Quick slots", Tone::Section);
    ui::Slots(hold, {{.Icon = "item:apple", .Qty = 12, .Key = "1"},
                     {.Icon = "item:potion_healing", .Qty = 3, .Key = "2", .Equipped = true},
                     {.Icon = "item:rope", .Key = "3"},
                     {.Key = "4"},
                     {.Icon = "item:bottle_rum", .Qty = 0, .Key = "5", .Dim = true}});
    hold.End();

    // Badges and steppers stand free on the screen, outside any window.
    const double x = 640;
    double y = top;
    ui::Badge(f, x, y, "coin", "1,250", Tone::Warn);
    ui::Badge(f, x + 110, y, "heart", "3 lives", Tone::Bad);
    y += ui::BadgeHeight(*f.Theme) + 8;
    ui::Badge(f, x, y, "", "Level 7", Tone::Title);
    ui::Badge(f, x + 110, y, "star", "Captain", Tone::Highlight);
    y += ui::BadgeHeight(*f.Theme) + 16;
    for (int i = 0; i < 2; i++) {
      const char* label = i == 0 ? "Crew" : "Cannons";
      ui::StepperResult s = ui::Stepper(f, x + 90, y, std::to_string(counts_[i]));
      f.add([th = f.Theme, label, x, y](gfx::Image& dst) {
        ui::drawText(dst, *th, label, Tone::Text, x, y + th->Spacing.RowPad + 2);
      });
      counts_[i] = std::clamp(counts_[i] + s.Step, 0, 99);
      if (i == 0) stepper_ = s.R;
      y += s.R.H + 8;
    }
  }

  // Clicks the third meter and the crew stepper's right arrow, then rests on the first meter.
  std::optional<app::Devices> Script(int step) override {
    const double right = stepper_.X + stepper_.W - 4, mid = CentreY(stepper_);
    switch (step) {
      case 0:
        return PressAt(right, mid);
      case 1:
        return ReleaseAt(right, mid);
      case 2:
        return PressAt(right, mid);
      case 3:
        return ReleaseAt(right, mid);
      default:
        return std::nullopt;
    }
  }

 private:
  std::vector<Stat> stats_ = {{"Strength", 14, 20, Tone::Text},
                              {"Sailing", 18, 20, Tone::Good},
                              {"Luck", 4, 20, Tone::Bad}};
  int meter_ = 1;
  int counts_[2] = {12, 4};
  ui::Rect stepper_;
};

}  // namespace

std::unique_ptr<Scene> MakeBars() {
  return std::make_unique<BarsScene>();
}

}  // namespace kestrel::gallery
