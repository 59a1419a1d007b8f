// Icons: the item icon sheet (items, creatures, actions and weather, with their coloured
// borders), the theme's own icons, and shortcuts: free buttons with an icon, a key and a label.
#include <cmath>

#include "client/cmd/gallery/gallery.hpp"
#include "client/icons/icons.hpp"
#include "client/ui/iconborder.hpp"
#include "client/ui/picture.hpp"
#include "client/ui/shortcut.hpp"
#include "client/ui/tooltip.hpp"
#include "client/ui/window.hpp"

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

class IconsScene : public Scene {
 public:
  void Build(ui::Frame& f, ui::Rect area) override {
    const double top = area.Y + f.Theme->Spacing.Margin;
    const ui::Theme* th = f.Theme;
    const auto& names = itemNames();
    const double cell = icons::CellSize() + 2;

    ui::Window sheet =
        f.Window(ui::WindowSpec{.Title = "Item icons",
                                .Subtitle = std::to_string(names.size()) + " names, point at one",
                                .X = 16,
                                .Y = top,
                                .Width = 620});
    const int cols = std::max(1, static_cast<int>(sheet.InnerWidth() / cell));
    const int rows = std::max(1, static_cast<int>((sheet.room() - 4) / cell));
    const int shown = std::min(static_cast<int>(names.size()), cols * rows);
    ui::Rect pic = ui::Picture(sheet, std::ceil(double(shown) / cols) * cell,
                               [th, cols, cell, shown, &names](gfx::Image& view, ui::Rect a) {
                                 for (int i = 0; i < shown; i++) {
                                   ui::drawIconFull(view, *th, names[i], a.X + (i % cols) * cell,
                                                    a.Y + (i / cols) * cell);
                                 }
                               });
    sheet.End();
    sheet_ = Sheet{pic.X, pic.Y, cell, cols};
    int at = hovered(f.In->MouseX, f.In->MouseY, shown);
    if (at >= 0) ui::Tooltip(f, {{names[at], Tone::Title}});

    ui::Window own = f.Window(ui::WindowSpec{
        .Title = "Theme icons", .Subtitle = th->Name, .X = 652, .Y = top, .Width = 292});
    const double is = th->IconSize() + 4;
    const int ocols = std::max(1, static_cast<int>(own.InnerWidth() / is));
    std::vector<std::string> themeIcons;
    for (const auto& [name, index] : th->iconIndex) themeIcons.push_back(name);
    ui::Picture(own, std::ceil(double(themeIcons.size()) / ocols) * is,
                [th, themeIcons, ocols, is](gfx::Image& view, ui::Rect a) {
                  for (size_t i = 0; i < themeIcons.size(); i++) {
                    ui::DrawIcon(view, *th, themeIcons[i], a.X + (i % ocols) * is,
                                 a.Y + (i / ocols) * is);
                  }
                });
    own.End();

    // Shortcuts stand free on the screen; the key on the cap is the caller's to handle.
    const std::vector<ui::ShortcutSpec> shortcuts = {
        {.Icon = "item:iron_pickaxe", .Key = "Q", .Label = "Dig"},
        {.Icon = "action:craft", .Key = "E", .Label = "Craft"},
        {.Icon = "map", .Key = "M", .Label = "Map", .Disabled = true}};
    double x = 652, y = f.H - f.Theme->Spacing.Margin;
    for (const ui::ShortcutSpec& s : shortcuts) y -= ui::ShortcutSize(*th, s).second + 4;
    for (const ui::ShortcutSpec& s : shortcuts) {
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
