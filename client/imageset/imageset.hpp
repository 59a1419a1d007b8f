// Image sets: folders on disk chosen with IMAGE_SET at start, whose pictures are drawn over
// built-in sheets (over the production pictures) so artists can try art out.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/gfx/gfx.hpp"
#include "client/production/production.hpp"
#include "shared/errors/errors.hpp"

namespace kestrel::imageset {

// One picture prepared for patching.
struct Sheet {
  std::string What;  // the picture's name inside an image set, for keys and log lines
  gfx::Picture Image;
  std::vector<production::Cell> Cells;
};

// Reads IMAGE_SET once (later calls do nothing). SetDirs and SetNames call it on first use.
void Init();
// The image-set folders in the order listed; SetNames joins them with ", ".
const std::vector<std::string>& SetDirs();
const std::string& SetNames();
// Replaces the configured folders (tests only; the program calls Init).
void setDirs(std::vector<std::string> dirs);

// The existing folders named by an IMAGE_SET value; missing ones are logged and left out.
std::vector<std::string> dirsFor(std::string_view value);
// A name with a "/" is a path; any other is a folder under SetsDir(); empty stays empty.
std::string dirFor(std::string_view name);
// Where image sets are looked up by name: <source root>/client/images.
std::string SetsDir();

// Draws the image sets' pictures over the cells and logs a summary; without sets, returns pic
// untouched and logs nothing.
gfx::Picture Patch(std::string_view label, gfx::Picture pic,
                   std::span<const production::Cell> cells);

struct Patched {
  gfx::Picture Pic;
  int Replaced = 0;
  int Scaled = 0;  // replacements whose size differed from their cell
};
Patched PatchQuiet(gfx::Picture pic, std::span<const production::Cell> cells);

// The first set's picture at path; failures other than a missing file are logged.
std::optional<gfx::Picture> loadFirst(std::string_view path);
// The largest picture file read (16 MiB); larger ones are refused before reading.
constexpr long long maxPictureFile = 16LL << 20;

// The picture in the file at path: the open error unchanged, or "decode: <cause>". Only
// regular files are read, opened without blocking; a file past maxPictureFile or without the
// PNG signature is refused before the rest of it is read.
Result<gfx::Picture> load(const std::string& path);

}  // namespace kestrel::imageset
