// Windows and their arrangement: managed windows (an ID and the frame's Layout) can be moved by
// their title, resized at the corner grip and rolled up; a right click on the roll button
// chooses the roll direction. A piece is the caller's own drawing, movable in arrange mode.
// The gallery saves the arrangement when it changes and restores it on the next start.
#include "client/cmd/gallery/gallery.hpp"
#include "client/ui/core/window.hpp"
#include "client/ui/widgets/bars.hpp"
#include "client/ui/widgets/slots.hpp"

namespace kestrel::gallery {

namespace {

using ui::Tone;

constexpr const char* kLog =
    "Day 1. Left Harbour Town at dawn with a fair wind and a full hold of timber. "
    "Day 2. Sighted gulls to the north; the cook swears they followed us from port. "
    "Day 3. Calm seas. The crew mended sails and the cat caught two rats. "
    "Day 4. Storm clouds to the west. Reefed the mainsail and lashed the cargo down. "
    "Day 5. The storm passed us by. Found a bottle with a chart of an island nobody knows. "
    "Day 6. Set course for the island.";

class WindowsScene : public Scene {
 public:
  void Build(ui::Frame& f, ui::Rect area) override {
    const double top = area.Y + f.Theme()->Spacing.Margin;

    crewSpec_.Y = top;
    ui::Window crew = f.Window(crewSpec_);
    const ui::Rect at = crew.Bounds();
    crewTitle_ = ui::Rect{at.X, at.Y, at.W, crew.titleHeight()};
    crew.Text("Captain Ada Reyes", Tone::Title);
    crew.Text("First mate Tom Birch", Tone::Text);
    crew.Text("Navigator Ines Ortega", Tone::Text);
    crew.Text("Cook (asleep)", Tone::Dim);
    crew.Divider();
    crew.Text("Morale", Tone::Section);
    ui::Bar(crew, ui::BarSpec{.Frac = 0.72, .Label = "72%"});
    crew.End();

    cargoSpec_.Y = top + 190;
    ui::Window cargo = f.Window(cargoSpec_);
    cargo.Text("Timber, 40 planks", Tone::Text);
    cargo.Text("Rope, 12 coils", Tone::Text);
    cargo.Text("Fresh water, 30 barrels", Tone::Text);
    cargo.Text("A resized window keeps its size.", Tone::Dim);
    cargo.End();
    for (const ui::builtRect& r : f.Layout()->cur) {
      if (r.id == "cargo") cargoGrip_ = r.grip;
    }

    logSpec_.Y = top;
    ui::Window log = f.Window(logSpec_);
    logRoll_ = log.rollButton();
    log.ScrollText(logScroll_, kLog, Tone::Text, 9);
    log.End();

    panesSpec_.Y = top;
    ui::Window panes = f.Window(panesSpec_);
    auto [left, right] = panes.Split(90);
    left.Text("Hold", Tone::Section);
    left.Text("Timber", Tone::Text);
    left.Text("Rope", Tone::Text);
    right.Text("Two panes side by side, joined back into one window afterwards.", Tone::Dim);
    panes.Join(left, right);
    panes.End();

    arrangeSpec_.Y = top + 150;
    ui::Window arrange = f.Window(arrangeSpec_);
    arrange.Text(
        "Right-click a roll button to roll a window sideways. Arrange lets you move the "
        "gold badge. Where you leave things is kept for the next start.",
        Tone::Dim);
    ui::Toolbar bar(arrange);
    if (bar.KeyButton("Arrange", ui::Key::A, {.Active = f.Layout()->Arrange})) {
      f.Layout()->Arrange = !f.Layout()->Arrange;
    }
    if (bar.KeyButton("Reset", ui::Key::R)) f.Layout()->Reset();
    bar.End();
    arrange.End();

    // A piece: drawn by the caller at its natural place plus the stored offset.
    auto [dx, dy] = ui::PieceOffset(f, "gold");
    const double by = f.H() - f.Theme()->Spacing.Margin - ui::BadgeHeight(*f.Theme());
    ui::Piece(f, "gold", ui::Badge(f, 24 + dx, by + dy, "coin", "1,250 gold", Tone::Warn));

    menuEntry_.reset();
    if (f.Layout()->menu) menuEntry_ = ui::rollMenuRects(f, *f.Layout()->menu).entries[2];
  }

  // Moves the crew window, makes the cargo window larger, then opens the log's roll menu and
  // points at "left".
  std::optional<app::Devices> Script(int step) override {
    const double x = crewTitle_.X + 30, y = CentreY(crewTitle_);
    const double gx = CentreX(cargoGrip_), gy = CentreY(cargoGrip_);
    switch (step) {
      case 0:
        return PressAt(x, y);
      case 1:
        return HeldAt(x + 20, y + 14);
      case 2:
        return ReleaseAt(x + 20, y + 14);
      case 3:
        return PressAt(gx, gy);
      case 4:
        return HeldAt(gx + 100, gy + 60);
      case 5:
        return ReleaseAt(gx + 100, gy + 60);
      case 6:
        return app::Devices().Click(CentreX(logRoll_), CentreY(logRoll_), 2);
      case 7:
        if (!menuEntry_) return std::nullopt;
        return HoverAt(CentreX(*menuEntry_), CentreY(*menuEntry_));
      default:
        return std::nullopt;
    }
  }

 private:
  // The windows' descriptions, made once; only their places below the bar change.
  ui::WindowSpec crewSpec_{.Title = "Crew",
                           .Subtitle = "drag me by the title",
                           .X = 24,
                           .Width = 270,
                           .MinWidth = 200,
                           .ID = "crew"};
  ui::WindowSpec cargoSpec_{.Title = "Cargo",
                            .Subtitle = "resize me at the corner",
                            .X = 24,
                            .Width = 200,
                            .MinWidth = 160,
                            .ID = "cargo"};
  ui::WindowSpec logSpec_{
      .Title = "Ship's log", .X = 320, .Width = 290, .Hints = {{"Wheel", "Scroll"}}, .ID = "log"};
  ui::WindowSpec panesSpec_{.Title = "Split panes", .X = 636, .Width = 300, .ID = "panes"};
  ui::WindowSpec arrangeSpec_{.Title = "Arrangement", .X = 636, .Width = 300, .ID = "arrange"};
  ui::ScrollState logScroll_;
  ui::Rect crewTitle_, logRoll_, cargoGrip_;
  std::optional<ui::Rect> menuEntry_;
};

}  // namespace

std::unique_ptr<Scene> MakeWindows() {
  return std::make_unique<WindowsScene>();
}

}  // namespace kestrel::gallery
