// Production pictures: finished art built into the program ("art"), drawn over the cells of a
// built-in sheet, each fitted to its cell.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "client/embedfs/embedfs.hpp"
#include "client/gfx/gfx.hpp"

namespace kestrel::production {

// One cell of a sheet that a replacement picture may cover.
struct Cell {
  std::string Path;  // the replacement's path inside a set, "icons/item/iron.png"
  gfx::IRect Rect;   // the cell's square on the sheet
  bool operator==(const Cell&) const = default;
};

// Draws the built-in production pictures over the cells and logs how many were used.
gfx::Picture Patch(std::string_view label, gfx::Picture pic, std::span<const Cell> cells);

struct Patched {
  gfx::Picture Pic;
  int Count = 0;   // cells replaced
  int Scaled = 0;  // replacements whose size differed from their cell
};
// Draws the pictures of source over the cells. The sheet is copied only when at least one
// picture loads; otherwise it comes back as it went in, with a count of 0.
Patched patchFrom(const embedfs::FS& source, gfx::Picture pic, std::span<const Cell> cells);

// Where a cell's replacement comes from: the picture at a path, or none.
using Loader = std::function<std::optional<gfx::Picture>(std::string_view path)>;
// The patching shared by production pictures and image sets: for each cell whose picture
// loads, clear the cell and draw the picture fitted over it.
Patched patchCells(gfx::Picture pic, std::span<const Cell> cells, const Loader& loader);

// The picture at path in source; none when it is missing or (logged) cannot be decoded.
std::optional<gfx::Picture> load(const embedfs::FS& source, std::string_view path);

// Fits pic into a w x h picture: near-square pictures fill it, others keep their aspect,
// centred and resting on the bottom edge. Whole-number factors scale with nearest pixels,
// everything else with Catmull-Rom.
gfx::Picture Fit(const gfx::Picture& pic, int w, int h);
// Whether sw x sh and dw x dh differ by one whole factor, either way.
bool wholeMultiple(int sw, int sh, int dw, int dh);

// The lexical clean-up of a slash path: no "." elements, ".." resolved, single slashes, no
// trailing slash; "" becomes ".".
std::string cleanPath(std::string_view path);
// The path form of an icon name: "item:iron" -> "item/iron", "mob:" -> "mob/_silhouette".
std::string NamePath(std::string_view name);

}  // namespace kestrel::production
