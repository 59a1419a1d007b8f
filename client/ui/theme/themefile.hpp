// Theme files: the description file theme.json, its tests, the tests of the pictures it names,
// and the layered lookup that finds a theme's files (its own folder, then the shared assets).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/embedfs/embedfs.hpp"
#include "client/gfx/gfx.hpp"
#include "client/ui/theme/types.hpp"
#include "shared/errors/errors.hpp"

namespace kestrel::ui {

// The contents of theme.json.
struct Spec {
  struct FontSpec {
    std::string File;
    double Size = 0;
    int LineHeight = 0;  // above 0: a fixed line height instead of the font's metrics
  };
  struct ImageSpec {
    std::string File;
    std::array<int, 4> Insets{};  // left, top, right, bottom
    bool Tile = false;
  };
  struct IconsSpec {
    std::string File;
    int Size = 0;
    std::vector<std::string> Names;  // in cell order, row by row
  };
  struct CursorSpec {
    std::string File;  // empty: no cursor
    int HotX = 0, HotY = 0;
  };

  FontSpec Font;
  std::map<std::string, std::string> Colors;  // colour name to colour text
  ui::Spacing Spacing;
  std::map<std::string, ImageSpec> Images;
  IconsSpec Icons;
  CursorSpec Cursor;
};

// The colour names of theme.json, in tone order.
extern const std::array<const char*, ToneCount> colorNames;
// The images every theme must have, in the order they are tested.
extern const std::array<const char*, 18> requiredImages;

// A list of file trees searched in order; a theme's folder first, then the shared assets.
class layeredFS {
 public:
  layeredFS() = default;
  layeredFS(embedfs::FS single) : layers{std::move(single)} {}
  explicit layeredFS(std::vector<embedfs::FS> l) : layers(std::move(l)) {}

  // The first layer's file that opens; when none does, the first layer's error.
  Result<embedfs::Bytes> Open(std::string_view name) const;

  std::vector<embedfs::FS> layers;
};

// The layered tree of the built-in theme `name`.
Result<layeredFS> ThemeFS(std::string_view name);
// The same over an assets tree of the caller's (the built-in one has "themes/<name>/...").
Result<layeredFS> ThemeFS(const embedfs::FS& assets, std::string_view name);

// Decodes and tests a description; on failure *spec is left empty.
Error ParseSpec(std::span<const uint8_t> data, Spec* spec);
// Decodes every picture the description names and tests its size.
Error CheckFiles(const Spec& spec, const layeredFS& fsys);

// Reads theme.json from the tree, then ParseSpec and CheckFiles.
Error readSpec(const layeredFS& fsys, Spec* spec);
// Reads and decodes one picture: "decode <file>: <cause>" when the bytes are no picture.
Result<gfx::Picture> decode(const layeredFS& fsys, std::string_view file);
// "#rrggbb", "#rrggbbaa", with or without "#", digits of either case.
Result<gfx::Color> parseColor(std::string_view text);

}  // namespace kestrel::ui
