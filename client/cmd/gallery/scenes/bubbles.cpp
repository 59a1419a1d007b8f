// Tooltips and bubbles: a tooltip for whatever is under the pointer, and thought and yell
// bubbles pointing at creatures on a picture the caller draws itself.
#include "client/cmd/gallery/gallery.hpp"
#include "client/ui/core/window.hpp"
#include "client/ui/theme/iconborder.hpp"
#include "client/ui/widgets/itemresult.hpp"
#include "client/ui/widgets/picture.hpp"
#include "client/ui/widgets/slots.hpp"
#include "client/ui/widgets/thought.hpp"
#include "client/ui/widgets/tooltip.hpp"

namespace kestrel::gallery {

namespace {

using ui::Tone;

struct Creature {
  const char* Icon;
  double X, Y;  // in the picture, from its top-left corner
  const char* Says;
  bool Yells;
};

const Creature kCreatures[] = {
    {"mob:parrot", 90, 120, "Pieces of eight!", true},
    {"mob:crab", 300, 200, "Is it low tide yet? I have plans for the afternoon.", false},
    {"mob:gull", 470, 90, "Fish?", true},
};

// The beach picture: sea, sand, sun and the creatures; the same for the same theme.
struct Beach {
  const ui::Theme* th;
  void operator()(gfx::Image& view, ui::Rect a) const {
    gfx::FillRect(view, a.X, a.Y, a.W, a.H * 0.55, gfx::Color{70, 130, 190, 255}, false);
    gfx::FillRect(view, a.X, a.Y + a.H * 0.55, a.W, a.H * 0.45, gfx::Color{214, 190, 130, 255},
                  false);
    gfx::FillCircle(view, a.X + a.W - 60, a.Y + 40, 22, gfx::Color{250, 220, 120, 255}, false);
    for (const Creature& c : kCreatures) ui::drawIconFull(view, *th, c.Icon, a.X + c.X, a.Y + c.Y);
  }
  bool operator==(const Beach&) const = default;
};

class BubblesScene : public Scene {
 public:
  void Build(ui::Frame& f, ui::Rect area) override {
    const double top = area.Y + f.Theme()->Spacing.Margin;
    beachSpec_.Y = top;
    ui::Window beach = f.Window(beachSpec_);
    const ui::Theme* th = f.Theme();
    ui::Rect pic = ui::Picture(beach, 280, Beach{th});
    beach.End();
    // Bubbles are recorded after the window so they are drawn over the picture.
    for (const Creature& c : kCreatures) {
      double ax = pic.X + c.X + 12, ay = pic.Y + c.Y - 2;
      if (c.Yells) {
        ui::Yell(f, c.Says, ax, ay);
      } else {
        ui::Thought(f, c.Says, ax, ay);
      }
    }

    beltSpec_.Y = top;
    ui::Window belt = f.Window(beltSpec_);
    const double sx = belt.ContentX(), sy = belt.ContentY(), side = ui::SlotSize(*th);
    ui::ItemResult over;
    ui::Slots(belt, slots_, over);
    belt.Text("Tooltips stay on the screen and above every window.", Tone::Dim);
    belt.End();
    slot_ = ui::Rect{sx + (side + 2) * 2, sy, side, side};
    ui::Tooltip(f, over, tips_);
  }

  // Points at the potion for its tooltip.
  std::optional<app::Devices> Script(int step) override {
    if (step > 0) return std::nullopt;
    return HoverAt(CentreX(slot_), CentreY(slot_));
  }

 private:
  // What the windows and tooltips show, made once.
  ui::WindowSpec beachSpec_{
      .Title = "Beach", .Subtitle = "bubbles over a picture", .X = 16, .Width = 620};
  ui::WindowSpec beltSpec_{.Title = "Belt", .Subtitle = "point at a slot", .X = 652, .Width = 292};
  const std::vector<ui::SlotSpec> slots_ = {{.Icon = "item:fishing_rod", .Key = "1"},
                                            {.Icon = "item:lantern", .Key = "2"},
                                            {.Icon = "item:potion_healing", .Qty = 3, .Key = "3"}};
  const std::vector<std::vector<ui::TooltipLine>> tips_ = {{{"Fishing rod", Tone::Title}},
                                                           {{"Lantern", Tone::Title}},
                                                           {{"Healing potion", Tone::Title},
                                                            {"Restores 30 health.", Tone::Text},
                                                            {"Tastes of seawater.", Tone::Dim},
                                                            {"3 in the belt", Tone::Good}}};
  ui::Rect slot_;
};

}  // namespace

std::unique_ptr<Scene> MakeBubbles() {
  return std::make_unique<BubblesScene>();
}

}  // namespace kestrel::gallery
