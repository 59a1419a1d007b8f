// Icons: the item icon sheet (items, creatures, actions and weather, with their coloured
// borders), the theme's own icons, and shortcuts: free buttons with an icon, a key and a label.
#include <cmath>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "client/cmd/gallery/gallery.hpp"
#include "client/icons/icons.hpp"
#include "client/ui/core/window.hpp"
#include "client/ui/theme/iconborder.hpp"
#include "client/ui/widgets/picture.hpp"
#include "client/ui/widgets/shortcut.hpp"
#include "client/ui/widgets/tooltip.hpp"

namespace kestrel::gallery {

namespace {

using ui::Tone;

// Every name of the item icon table, aliases included, in name order.
const std::vector<std::string>& itemNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& [name, pic] : icons::Icons()) out.push_back(name);
    return out;
  }();
  return names;
}

// The item icon sheet's picture: the first shown names of the table in rows of cols. names is
// the table itself, which never changes, so comparing where it lies compares what it holds.
struct ItemSheet {
  const ui::Theme* th;
  const std::vector<std::string>* names;
  int cols;
  double cell;
  int shown;
  void operator()(gfx::Image& view, ui::Rect a) const {
    for (int i = 0; i < shown; i++) {
      ui::drawIconFull(view, *th, (*names)[i], a.X + (i % cols) * cell, a.Y + (i / cols) * cell);
    }
  }
  bool operator==(const ItemSheet&) const = default;
};

// The theme's own icons in rows of cols, their names kept by the frame.
struct ThemeIcons {
  const ui::Theme* th;
  ui::Items<std::string_view> names;
  int cols;
  double pitch;
  void operator()(gfx::Image& view, ui::Rect a) const {
    for (size_t i = 0; i < names.size; i++) {
      ui::DrawIcon(view, *th, names[i], a.X + (i % cols) * pitch, a.Y + (i / cols) * pitch);
    }
  }
  bool operator==(const ThemeIcons&) const = default;
};

class IconsScene : public Scene {
 public:
  void Build(ui::Frame& f, ui::Rect area) override {
    const double top = area.Y + f.Theme()->Spacing.Margin;
    const ui::Theme* th = f.Theme();
    const auto& names = itemNames();
    const double cell = icons::CellSize() + 2;

    if (sheetSpec_.Subtitle.empty()) {
      sheetSpec_.Subtitle = std::to_string(names.size()) + " names, point at one";
    }
    sheetSpec_.Y = ownSpec_.Y = top;
    ui::Window sheet = f.Window(sheetSpec_);
    const int cols = std::max(1, static_cast<int>(sheet.InnerWidth() / cell));
    const int rows = std::max(1, static_cast<int>((sheet.room() - 4) / cell));
    const int shown = std::min(static_cast<int>(names.size()), cols * rows);
    ui::Rect pic = ui::Picture(sheet, std::ceil(double(shown) / cols) * cell,
                               ItemSheet{th, &names, cols, cell, shown});
    sheet.End();
    sheet_ = Sheet{pic.X, pic.Y, cell, cols};
    int at = hovered(f.In()->MouseX, f.In()->MouseY, shown);
    if (at >= 0) {
      tip_[0].Text.assign(names[at]);
      ui::Tooltip(f, tip_);
    }

    ownSpec_.Subtitle.assign(th->Name);
    ui::Window own = f.Window(ownSpec_);
    const double is = th->IconSize() + 4;
    const int ocols = std::max(1, static_cast<int>(own.InnerWidth() / is));
    const ui::Items<std::string_view> kept = f.Store().Each<std::string_view>(
        th->iconIndex, [&f](const auto& entry) { return f.Keep(entry.first); });
    ui::Picture(own, std::ceil(double(kept.size) / ocols) * is, ThemeIcons{th, kept, ocols, is});
    own.End();

    // Shortcuts stand free on the screen; the key on the cap is the caller's to handle.
    double x = 652, y = f.H() - f.Theme()->Spacing.Margin;
    for (const ui::ShortcutSpec& s : shortcuts_) y -= ui::ShortcutSize(*th, s).second + 4;
    for (const ui::ShortcutSpec& s : shortcuts_) {
      auto [r, clicked] = ui::Shortcut(f, x, y, s);
      y += r.H + 4;
    }
  }

  // Points at the fifth icon of the second row.
  std::optional<app::Devices> Script(int step) override {
    if (step > 0) return std::nullopt;
    return HoverAt(sheet_.X + 4.5 * sheet_.Pitch, sheet_.Y + 1.5 * sheet_.Pitch);
  }

 private:
  // The icon under (x, y), or -1.
  int hovered(double x, double y, int shown) const {
    if (x < sheet_.X || y < sheet_.Y) return -1;
    int c = static_cast<int>((x - sheet_.X) / sheet_.Pitch),
        r = static_cast<int>((y - sheet_.Y) / sheet_.Pitch);
    int i = r * sheet_.Columns + c;
    return c < sheet_.Columns && i < shown ? i : -1;
  }

  // What the scene shows, kept from tick to tick: a steady tick copies none of it.
  ui::WindowSpec sheetSpec_{.Title = "Item icons", .X = 16, .Width = 620};
  ui::WindowSpec ownSpec_{.Title = "Theme icons", .X = 652, .Width = 292};
  std::vector<ui::TooltipLine> tip_{{.Tone = Tone::Title}};
  const std::vector<ui::ShortcutSpec> shortcuts_ = {
      {.Icon = "item:iron_pickaxe", .Key = "Q", .Label = "Dig"},
      {.Icon = "action:craft", .Key = "E", .Label = "Craft"},
      {.Icon = "map", .Key = "M", .Label = "Map", .Disabled = true}};

  // Where the icons were drawn in the last build.
  struct Sheet {
    double X = 0, Y = 0, Pitch = 1;
    int Columns = 1;
  } sheet_;
};

}  // namespace

std::unique_ptr<Scene> MakeIcons() {
  return std::make_unique<IconsScene>();
}

}  // namespace kestrel::gallery
