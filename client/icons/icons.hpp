// The item icon sheet: the icons of items, creatures, actions and weather, cut from one built-in
// picture over which production pictures and image sets are drawn. Built once at start-up.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/embedfs/embedfs.hpp"
#include "client/gfx/gfx.hpp"
#include "client/production/production.hpp"
#include "shared/errors/errors.hpp"

namespace kestrel::icons {

// Builds the icon table from the built-in sheet. main() calls it first, before reading its
// command line; an error means faulty built-in data: print its message and exit non-zero.
// Later calls return the first call's result. The accessors below call it on first use.
Error Init();

// The icon table: every name and alias to a view into the one finished sheet image.
const std::map<std::string, gfx::Image, std::less<>>& Icons();
int CellSize();
// The finished sheet that every icon is a view of.
gfx::Image Sheet();
bool Has(std::string_view name);
// The name's picture, or a null image.
gfx::Image Image(std::string_view name);
// Draws the name's picture (when it has one) with the caller's transform and colour scale.
void Draw(gfx::Image& dst, std::string_view name, const gfx::DrawImageOptions& opts);

// The sheet description, items.json.
struct spec {
  int Size = 0;
  int Columns = 0;
  std::vector<std::string> Names;  // row by row
  std::map<std::string, std::string> Aliases;
};
Result<spec> parse(std::span<const uint8_t> data);
std::vector<production::Cell> cells(const spec& s);

// A finished table. build is Init's work on a tree holding items.json and items.png, for tests
// and the contact sheet; its errors are the messages Init stops the program with.
struct Table {
  int CellSize = 0;
  gfx::Image Sheet;
  std::map<std::string, gfx::Image, std::less<>> Icons;
};
Result<Table> build(const embedfs::FS& files);

}  // namespace kestrel::icons
