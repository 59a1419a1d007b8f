// Grids and the paperdoll: a bag of item slots whose items are dragged between cells (the
// payload carries the cell's number); the paperdoll places equipment slots on a blocky figure,
// and L switches it to a ship of the scene's own with labelled sockets; a socket strip shows a
// verdict (a tick or a cross) while something is dragged over a socket.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/cmd/gallery/gallery.hpp"
#include "client/ui/core/window.hpp"
#include "client/ui/widgets/grid.hpp"
#include "client/ui/widgets/paperdoll.hpp"
#include "client/ui/widgets/socket.hpp"

namespace kestrel::gallery {

namespace {

using ui::Tone;

const char* kBag[] = {"item:iron_sword",
                      "item:apple",
                      "item:rope",
                      "",
                      "item:potion_healing",
                      "item:leather_boots",
                      "item:iron_helmet",
                      "",
                      "item:lantern",
                      "item:ruby",
                      "",
                      "item:coal",
                      "item:steel_shield",
                      "",
                      "item:bottle_rum",
                      "item:oak_log",
                      "item:gold",
                      "",
                      "item:fishing_rod",
                      "item:chart"};

class GridScene : public Scene {
 public:
  GridScene() {
    int n = 0;
    for (const char* icon : kBag)
      bag_.push_back(ui::Cell{.Icon = icon, .Qty = *icon ? 1 + (n++ * 7) % 12 : 0});
    bag_[0].Equipped = true;
    bag_[0].Badge = "1";
  }

  // The bag's Drag points back at the scene: it stays where it was made.
  GridScene(const GridScene&) = delete;
  GridScene& operator=(const GridScene&) = delete;

  void Build(ui::Frame& f, ui::Rect area) override {
    const double top = area.Y + f.Theme()->Spacing.Margin;
    bagSpec_.Y = dollSpec_.Y = shipWindow_.Y = stripSpec_.Y = top;
    ui::Window bag = f.Window(bagSpec_);
    ui::Grid(bag, bagState_, bag_, bagOpts_, bagRes_);
    if (auto cell = bagState_.RowRect(4)) potion_ = *cell;  // where the script finds the potion
    selected_.assign("Selected: ").append(label(bagState_.Selected));
    bag.Text(selected_, Tone::Dim);
    bag.End();
    if (bagRes_.Dropped) swapCells(bagRes_.DroppedOn, bagRes_.Dropped->Value);

    if (f.In()->TakeKey(ui::Key::L)) ship_ = !ship_;
    ui::Window doll = f.Window(ship_ ? shipWindow_ : dollSpec_);
    if (ship_) {
      ui::Paperdoll(doll, shipState_, shipSockets_, shipOpts_, doll_);
    } else {
      ui::Paperdoll(doll, dollState_, sockets_, ui::PaperdollOpts{}, doll_);
    }
    doll.End();

    ui::Window strip = f.Window(stripSpec_);
    ui::Sockets(strip, socketSpecs_, socketRects_);
    checks_.resize(socketRects_.size());
    for (size_t i = 0; i < socketRects_.size(); i++) {
      ui::DropCheck(strip, socketRects_[i], rubiesOnly_, checks_[i]);
    }
    if (socketRects_.size() > 1) socket_ = socketRects_[1];
    strip.Text("Drag a bag item over a socket to see whether it fits.", Tone::Dim);
    strip.End();
  }

  // Selects the potion, then drags it over the empty socket, which refuses it.
  std::optional<app::Devices> Script(int step) override {
    ui::Rect a = potion_;
    switch (step) {
      case 0:
        return PressAt(CentreX(a), CentreY(a));
      case 1:
        return HeldAt(CentreX(a) + 10, CentreY(a) + 6);
      case 2:
        return HeldAt((CentreX(a) + CentreX(socket_)) / 2, CentreY(a));
      case 3:  // at the socket's centre: the verdict shows above the dragged item
        return HeldAt(CentreX(socket_), CentreY(socket_));
      default:
        return std::nullopt;
    }
  }

  // Switches the paperdoll to the ship.
  std::optional<app::Devices> ExtraScript(int step) override {
    if (step == 0) return app::Devices().Press(app::Key::L);
    return std::nullopt;
  }

 private:
  // A bag item dropped on cell: the two cells trade places. from is the cell it left, which
  // its payload carries (Accepts took only a cell of the bag).
  void swapCells(int cell, int64_t from) {
    const auto n = static_cast<int64_t>(bag_.size());
    if (cell < 0 || cell >= n || from < 0 || from >= n) return;
    std::swap(bag_[static_cast<size_t>(cell)], bag_[static_cast<size_t>(from)]);
  }

  std::string_view label(int cell) const {
    if (cell < 0 || cell >= static_cast<int>(bag_.size()) || bag_[cell].Icon.empty()) {
      return "nothing";
    }
    return std::string_view(bag_[cell].Icon).substr(bag_[cell].Icon.find(':') + 1);
  }

  // What the scene shows and the storage its widgets answer into, kept from tick to tick: a
  // steady tick copies none of it.
  ui::WindowSpec bagSpec_{
      .Title = "Bag", .Subtitle = "drag items between slots", .X = 16, .Width = 300};
  ui::WindowSpec dollSpec_{
      .Title = "Paperdoll", .X = 332, .Width = 300, .Hints = {{"Arrows", "Slot"}}};
  ui::WindowSpec shipWindow_{.Title = "Paperdoll",
                             .Subtitle = "a figure of the game's own",
                             .X = 332,
                             .Width = 300,
                             .Hints = {{"Arrows", "Slot"}, {"L", "Crew"}}};
  ui::WindowSpec stripSpec_{.Title = "Sockets", .Subtitle = "gems only", .X = 648, .Width = 296};
  // A bag item is dragged by its cell's number, which the drop reads back without parsing.
  ui::RowDrop bagDrop_{.Accepts = [this](int, const ui::DragPayload& p) {
    return p.Kind == "bag" && p.Value >= 0 && p.Value < static_cast<int64_t>(bag_.size());
  }};
  ui::GridOpts bagOpts_{
      .ClickSelects = true,
      .Drag = [this](int cell) -> std::optional<ui::DragPayload> {
        if (bag_[cell].Icon.empty()) return std::nullopt;
        return ui::DragPayload{
            .Kind = "bag", .Icon = bag_[cell].Icon, .Qty = bag_[cell].Qty, .Value = cell};
      },
      .Drop = &bagDrop_};
  ui::ItemResult bagRes_;
  std::string selected_;
  // Equipment slots in figure cells (16 x 30), from the head down.
  std::vector<ui::Socket> sockets_ = {
      {8, 3, {.Icon = "item:iron_helmet", .Key = "H", .Equipped = true}},
      {8, 11, {.Icon = "item:leather_chest", .Key = "C"}},
      {2, 14, {.Icon = "item:iron_sword", .Key = "R", .Equipped = true}},
      {14, 14, {.Icon = "item:steel_shield", .Key = "L"}},
      {8, 27, {.Icon = "item:leather_boots", .Qty = 1, .Key = "F", .Dim = true}},
  };
  ui::PaperdollResult doll_;
  // The ship: a figure of the scene's own, 24 cells by 18, with labelled sockets.
  static constexpr std::string_view kShip[] = {
      "...........#............", "...........####.........", "...........###..........",
      "...........#............", ".......#########........", "......###########.......",
      "......###########.......", ".....#############......", ".....#############......",
      "....###############.....", "...........#............", "...........#............",
      "#..........#...........#", "########################", ".######################.",
      "..####################..", "...##################...", "....################....",
  };
  ui::PaperdollOpts shipOpts_{.Figure = {24, kShip}};
  // Each label lies beside the figure or under it, where it reads well in every theme.
  std::vector<ui::Socket> shipSockets_ = {
      {2.5, 4, {.Icon = "item:sail"}, "Sail"},
      {21, 8, {.Icon = "item:lantern"}, "Lantern"},
      {3, 16.5, {.Icon = "item:anchor", .Equipped = true}, "Anchor"},
      {11.5, 16.5, {.Icon = "item:barrel", .Qty = 4}, "Hold", Tone::Good},
      {20, 16.5, {}, "Net", Tone::Dim},
  };
  std::vector<ui::SocketSpec> socketSpecs_ = {
      {.Slot = {.Icon = "item:ruby"}, .Label = "Fire", .Mark = "+3", .MarkTone = Tone::Good},
      {.Slot = {}, .Label = "Empty", .LabelTone = Tone::Dim, .Highlight = true},
      {.Slot = {.Icon = "item:sapphire"}, .Label = "Frost", .Mark = "+1"},
  };
  std::vector<ui::Rect> socketRects_;
  ui::DropAccepts rubiesOnly_ = [](const ui::DragPayload& p) { return p.Icon == "item:ruby"; };
  std::vector<ui::DropCheckResult> checks_;

  std::vector<ui::Cell> bag_;
  ui::ListState bagState_;
  ui::PaperdollState dollState_, shipState_;
  bool ship_ = false;
  ui::Rect potion_, socket_;
};

}  // namespace

std::unique_ptr<Scene> MakeGrid() {
  return std::make_unique<GridScene>();
}

}  // namespace kestrel::gallery
