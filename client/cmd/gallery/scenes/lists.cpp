// Lists: an inventory of 1,000 items with icons, columns sorted by a click on their header,
// multi-selection (Shift and Ctrl clicks) and rows dragged into a stash; and a settings list
// with sections, notes, row parts (toggles and option choosers), steppers and checkboxes.
#include <algorithm>

#include "client/cmd/gallery/gallery.hpp"
#include "client/ui/core/window.hpp"
#include "client/ui/widgets/list.hpp"

namespace kestrel::gallery {

namespace {

using ui::Tone;

// One inventory entry. The list shows its Qty and Weight as the row's cells.
struct Item {
  std::string Name, Icon;
  int Qty = 0;
  int Weight = 0;  // tenths of a kilogram
};

// A thousand items made from a few words, the same every run.
std::vector<Item> makeInventory() {
  // metals and metalIcons run in step, both indexed by the same m.
  const char* metals[] = {"Copper", "Bronze", "Iron", "Steel", "Gold"};
  const char* metalIcons[] = {"copper", "bronze", "iron", "steel", "gold"};
  const char* tools[] = {"pickaxe", "axe", "shovel", "sickle", "hammer", "sword"};
  std::vector<Item> items;
  for (int i = 0; i < 1000; i++) {
    // m cycles with every item and t moves on every fifth. For i = 7, m is 2 and t is 1, giving
    // "Iron axe #8", icon "item:iron_axe", Qty 1 + 259 % 20 = 20 and Weight 5 + 371 % 90 = 16.
    int m = i % 5, t = (i / 5) % 6;
    std::string name = std::string(metals[m]) + " " + tools[t] + " #" + std::to_string(i + 1);
    // Qty always falls in 1 to 20, and Weight in 5 to 94 tenths.
    items.push_back(Item{name, std::string("item:") + metalIcons[m] + "_" + tools[t],
                         1 + (i * 37) % 20, 5 + (i * 53) % 90});
  }
  return items;
}

// Splits tenths into whole and fractional parts, so 16 gives "1.6 kg". Every weight made here is
// at least 5, so no sign appears.
std::string kilos(int tenths) {
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " kg";
}

class ListsScene : public Scene {
 public:
  // items_ must be filled before rebuildRows, which reads it; member order guarantees this.
  ListsScene() : items_(makeInventory()) {
    rebuildRows();
    rebuildStash();
    rebuildSettings();
  }
  // The options' callbacks hold this scene.
  ListsScene(const ListsScene&) = delete;
  // Copying would leave the copy's lambdas pointing at the original scene.
  ListsScene& operator=(const ListsScene&) = delete;

  // Everything a tick shows is kept here and made again only when it changes, so that a tick
  // that changes nothing allocates nothing.
  void Build(ui::Frame& f, ui::Rect area) override {
    const double top = area.Y + f.Theme()->Spacing.Margin;
    // Rebuilds rows that last tick's callbacks marked stale, before any list reads them.
    if (stashChanged_) rebuildStash();
    if (settingsChanged_) rebuildSettings();

    invSpec_.Y = top;
    ui::Window inv = f.Window(invSpec_);
    ui::List(inv, invState_, rows_, invOpts_);
    inv.End();

    stashSpec_.Y = top;
    ui::Window stash = f.Window(stashSpec_);
    ui::List(stash, stashState_, stashRows_, stashOpts_);
    // Kept for Script as the drop target. It is empty when the stash list did not lay out row 1.
    stashRow_ = stashState_.RowRect(1);
    stash.End();

    settingsSpec_.Y = top;
    ui::Window settings = f.Window(settingsSpec_);
    ui::List(settings, settingsState_, settingsRows_, settingsOpts_);
    settings.End();
  }

  // Marks rows 2 to 5 with a click and a Shift click, then drags them over the stash.
  std::optional<app::Devices> Script(int step) override {
    // Rows are counted from the first visible row. A row that is not laid out gives a zero
    // rectangle.
    auto row = [this](int i) {
      return invState_.RowRect(invState_.Scroll + i).value_or(ui::Rect{});
    };
    ui::Rect a = row(2), b = row(5), c = row(3);
    ui::Rect to = stashRow_.value_or(ui::Rect{});
    switch (step) {
      case 0:
        return PressAt(CentreX(a), CentreY(a));
      case 1:
        return ReleaseAt(CentreX(a), CentreY(a));
      case 2:
        // Shift held with the second press extends the mark from row 2 to row 5.
        return PressAt(CentreX(b), CentreY(b)).Hold(ui::Key::ShiftLeft, 1);
      case 3:
        return ReleaseAt(CentreX(b), CentreY(b));
      case 4:
        // Pressing on a row already marked starts a drag that carries every marked row.
        return PressAt(CentreX(c), CentreY(c));
      case 5:
        return HeldAt(CentreX(c) + 20, CentreY(c) + 4);
      case 6:
        return HeldAt((CentreX(c) + CentreX(to)) / 2, (CentreY(c) + CentreY(to)) / 2);
      case 7:
        return HeldAt(CentreX(to), CentreY(to));
      default:
        return std::nullopt;
    }
  }

 private:
  // Positions in settingsRows_ that the callbacks test. They must match the row order in
  // rebuildSettings.
  static constexpr int kWindowRow = 1, kVolumeRow = 3, kSubtitlesRow = 6;

  // The payload of a press on row: the marked rows travel together.
  std::optional<ui::DragPayload> payload(int row) const {
    // The pressed row's item fills ID, icon, label and quantity, while IDs collects the name of
    // every chosen row.
    const Item& it = items_[row];
    std::vector<std::string> ids;
    for (int i : invState_.Chosen()) ids.push_back(items_[i].Name);
    return ui::DragPayload{.Kind = "item",
                           .ID = it.Name,
                           .Icon = it.Icon,
                           .Label = it.Name,
                           .Qty = it.Qty,
                           .IDs = ids};
  }

  // The settings rows from the current values; the callbacks mark them stale, and the next
  // tick makes them again (the list reads this tick's rows to its end).
  void rebuildSettings() {
    // The flag is cleared first, so only a callback after this rebuild marks the rows stale again.
    settingsChanged_ = false;
    settingsRows_ = {
        ui::Row{.Label = "Display", .Section = true},
        ui::Row{.Label = "Window",
                .Parts = {ui::RowPart{
                    .Options = std::vector<std::string>{"Windowed", "Full", "Borderless"},
                    .Selected = windowMode_}},
                .PartsAt = 0.45},
        ui::Row{.Label = "Sound", .Section = true},
        ui::Row{.Label = "Volume", .Value = std::to_string(volume_), .Stepper = true},
        ui::Row{.Label = "Music",
                .Parts = {ui::RowPart{.Text = "on", .Toggle = true, .On = true},
                          ui::RowPart{.Text = "sea", .Toggle = true}},
                .PartsAt = 0.45},
        ui::Row{.Label = "Other", .Section = true},
        ui::Row{.Label = "Subtitles", .Checkbox = true, .Checked = subtitles_},
        ui::Row{.Label = "Colour", .Swatch = gfx::Color{200, 120, 40, 255}, .Sub = true},
        ui::Row{.Label = "Cheats", .Value = "off", .Disabled = true},
        ui::Row{.Label = "Changes apply at once.", .Note = true},
        ui::Row{.Label = "Reset all", .Button = true},
    };
  }

  // One plain row per stash name, in stash_ order.
  void rebuildStash() {
    stashChanged_ = false;
    stashRows_.clear();
    for (const std::string& s : stash_) stashRows_.push_back(ui::Row{.Label = s});
  }

  void sortBy(int column) {
    std::vector<ui::Column>& columns = invOpts_.Columns;
    // A column that is sorted ascending flips to descending, and any other state starts ascending.
    // A first click on Qty gives 1 and a second gives -1.
    int dir = columns[column].Sorted > 0 ? -1 : 1;
    for (ui::Column& c : columns) c.Sorted = 0;
    columns[column].Sorted = dir;
    // A stable sort keeps the previous order among equal quantities or weights. Any column other
    // than 1 or 2 sorts by name.
    std::stable_sort(items_.begin(), items_.end(), [&](const Item& a, const Item& b) {
      if (column == 1) return dir > 0 ? a.Qty < b.Qty : a.Qty > b.Qty;
      if (column == 2) return dir > 0 ? a.Weight < b.Weight : a.Weight > b.Weight;
      return dir > 0 ? a.Name < b.Name : a.Name > b.Name;
    });
    // Marks refer to row positions, which now hold other items, so they are dropped.
    invState_.ClearMarks();
    rebuildRows();
  }

  // The rows are made once per change, not per tick: the list reads them every tick.
  void rebuildRows() {
    rows_.clear();
    for (const Item& it : items_) {
      rows_.push_back(ui::Row{
          .Label = it.Name, .Cells = {std::to_string(it.Qty), kilos(it.Weight)}, .Icon = it.Icon});
    }
  }

  std::vector<Item> items_;
  std::vector<ui::Row> rows_, stashRows_, settingsRows_;
  ui::ListState invState_, stashState_, settingsState_;
  std::vector<std::string> stash_ = {"Rope", "Lantern", "Spare sail"};
  std::optional<ui::Rect> stashRow_;
  int windowMode_ = 0, volume_ = 7;
  bool subtitles_ = true;
  // Set by callbacks during a tick and acted on at the start of the next Build.
  bool stashChanged_ = false, settingsChanged_ = false;

  ui::WindowSpec invSpec_{.Title = "Inventory",
                          .Subtitle = "1,000 items: click a header to sort",
                          .X = 16,
                          .Width = 420,
                          .Hints = {{"Shift", "Range"}, {"Ctrl", "Mark"}}};
  ui::ListOpts invOpts_{.NoDigits = true,
                        .ClickSelects = true,
                        .Drag = [this](int row) { return payload(row); },
                        .Multi = true,
                        .Columns = {{"Item"}, {"Qty", 0.62}, {"Weight", 0.76}},
                        .SortBy = [this](int column) { sortBy(column); }};

  ui::WindowSpec stashSpec_{
      .Title = "Stash", .Subtitle = "drop items here", .X = 448, .Width = 190};
  ui::RowDrop stashDrop_{.Accepts = [](int, const ui::DragPayload& p) { return p.Kind == "item"; },
                         .Dropped =
                             [this](int row, const ui::DragPayload& p) {
                               // Inserts at the drop row. A drag of many marked rows inserts that
                               // many copies of the pressed item's label, so four marked rows give
                               // four entries.
                               stash_.insert(stash_.begin() + row, p.Many() ? p.IDs.size() : 1,
                                             p.Label);
                               // The rows are rebuilt next tick rather than here, because the list
                               // is still reading this tick's rows.
                               stashChanged_ = true;
                             }};
  ui::ListOpts stashOpts_{.MaxRows = 8, .NoKeys = true, .NoDigits = true, .Drop = &stashDrop_};

  ui::WindowSpec settingsSpec_{
      .Title = "Settings", .Subtitle = "sections, parts, steppers", .X = 650, .Width = 294};
  ui::ListOpts settingsOpts_{.NoKeys = true,
                             .NoDigits = true,
                             .SectionGap = true,
                             .Step =
                                 [this](int row, int delta) {
                                   // Volume stays in 0 to 10, so 10 plus 1 stays 10.
                                   if (row == kVolumeRow)
                                     volume_ = std::clamp(volume_ + delta, 0, 10);
                                   // Any step, on any row, marks the settings for a rebuild.
                                   settingsChanged_ = true;
                                 },
                             .Choose =
                                 [this](int row, int, int value) {
                                   // value is the index of the chosen option, kept so the rebuilt
                                   // row shows it as selected.
                                   if (row == kWindowRow) windowMode_ = value;
                                   settingsChanged_ = true;
                                 },
                             .Check =
                                 [this](int row) {
                                   // Flips the stored value, which the rebuilt row then shows as
                                   // Checked.
                                   if (row == kSubtitlesRow) subtitles_ = !subtitles_;
                                   settingsChanged_ = true;
                                 }};
};

}  // namespace

// Each call builds a fresh inventory and rows of its own.
std::unique_ptr<Scene> MakeLists() {
  return std::make_unique<ListsScene>();
}

}  // namespace kestrel::gallery
