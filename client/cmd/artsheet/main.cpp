// kestrelmark-artsheet <out.png>: a contact sheet of the built-in art, so a person can judge it at
// a glance. For each theme: every nine-slice picture at its own size and stretched or tiled to
// two larger sizes, the icon sheet's icons at twice their size, and the cursor. Beside them: the
// finished item icon sheet (production pictures and image sets drawn in).
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "client/gfx/gfx.hpp"
#include "client/icons/icons.hpp"
#include "client/ui/theme/theme.hpp"

namespace {

using namespace kestrel;

constexpr int kCellW = 200, kCellH = 62, kColumns = 6, kThemeW = kCellW * kColumns;
constexpr gfx::Color kBackground{34, 36, 44, 255}, kLabel{170, 170, 180, 255};

void label(gfx::Image& dst, const std::string& text, int x, int y, gfx::Color c) {
  gfx::BitmapFace()->DrawAt(dst, text, x, y, c);
}

// One theme's section, with its top-left at y; returns the section's height.
int drawTheme(gfx::Image& dst, const ui::Theme& t, int y) {
  t.face->DrawAt(dst, t.Name, 8, y + 4, t.Color(ui::Tone::Title));
  // A line of the theme's colours, each tone in its own colour.
  double x = 140;
  for (int i = 0; i < ui::ToneCount; i++) {
    std::string name = ui::ToneName(ui::Tone(i));
    t.face->DrawAt(dst, name, x, y + 4, t.Color(ui::Tone(i)));
    x += t.TextWidth(name) + 10;
  }
  y += 24;
  int i = 0;
  for (const auto& [name, ns] : t.images) {
    int cx = 8 + (i % kColumns) * kCellW, cy = y + (i / kColumns) * kCellH;
    label(dst, name + (ns.tile ? " (tile)" : ""), cx, cy, kLabel);
    ns.Draw(dst, {double(cx), double(cy + 16), double(ns.w), double(ns.h)});
    ns.Draw(dst, {double(cx + 30), double(cy + 16), 48, 40});
    ns.Draw(dst, {double(cx + 84), double(cy + 16), 100, 30});
    i++;
  }
  y += ((i + kColumns - 1) / kColumns) * kCellH + 4;
  // The theme's icons at twice their size, 24 to a row, then the cursor.
  const int n = static_cast<int>(t.iconIndex.size());
  const int cols = t.icons.Width() / t.iconSize;
  int k = 0;
  for (int pos = 0; pos < n; pos++, k++) {
    gfx::Image cell = t.icons.SubImage(
        {(pos % cols) * t.iconSize, (pos / cols) * t.iconSize, t.iconSize, t.iconSize});
    gfx::DrawImageOptions o;
    o.Geo.Scale(2, 2);
    o.Geo.Translate(8 + (k % 24) * (2 * t.iconSize + 4), y + (k / 24) * (2 * t.iconSize + 4));
    dst.DrawImage(cell, o);
  }
  int rows = (k + 23) / 24;
  if (t.cursor.Valid()) {
    gfx::DrawImageOptions o;
    o.Geo.Scale(2, 2);
    o.Geo.Translate(8 + 24 * (2 * t.iconSize + 4) + 16, y);
    dst.DrawImage(t.cursor, o);
  }
  return 24 + ((i + kColumns - 1) / kColumns) * kCellH + 4 + rows * (2 * t.iconSize + 4) + 20;
}

}  // namespace

constexpr const char* kUsage =
    "usage: kestrelmark-artsheet <out.png>\n"
    "Writes a contact sheet of the built-in themes and item icons to <out.png>.\n";

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // Anything else that looks like an option is a mistake, not a file name.
  if (argc != 2 || argv[1][0] == '-' || argv[1][0] == '\0') {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (Error err = icons::Init()) {
    std::fprintf(stderr, "%s\n", err.message().c_str());
    return 1;
  }
  const gfx::Image sheet = icons::Sheet();

  std::vector<std::shared_ptr<ui::Theme>> themes;
  for (const char* name : {"frontier", "nautical", "pirate", "terminal"}) {
    auto t = ui::LoadNamedTheme(name);
    if (!t) {
      std::fprintf(stderr, "%s\n", t.error().message().c_str());
      return 1;
    }
    themes.push_back(*t);
  }

  const int sheetX = kThemeW + 24;
  const int width = sheetX + sheet.Width() + 8;
  const int height = std::max(4 * 360, sheet.Height() + 40);
  gfx::Image dst = *gfx::Image::New(width, height);
  dst.Fill(kBackground);
  int y = 8;
  for (const auto& t : themes) {
    y += drawTheme(dst, *t, y);
    gfx::FillRect(dst, 0, y - 10, kThemeW + 16, 1, kLabel, false);
  }
  label(dst,
        "item icons: " + std::to_string(icons::Icons().size()) + " names, " +
            std::to_string(icons::CellSize()) + "px cells",
        sheetX, 8, kLabel);
  gfx::DrawImageOptions o;
  o.Geo.Translate(sheetX, 28);
  dst.DrawImage(sheet, o);

  gfx::Image used = dst.SubImage({0, 0, width, std::max(y, sheet.Height() + 36)});
  if (Error err = gfx::WritePNG(argv[1], used.ToPicture())) {
    std::fprintf(stderr, "kestrelmark-artsheet: %s\n", err.message().c_str());
    return 1;
  }
  std::printf("kestrelmark-artsheet: wrote %s (%dx%d)\n", argv[1], used.Width(), used.Height());
  return 0;
}
