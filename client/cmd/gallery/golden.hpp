// Golden images: a screenshot compared pixel for pixel with a committed PNG. Any game built
// with the toolkit can test its screens this way: play a scripted tick headless, draw, compare.
#pragma once

#include <string>

#include "client/gfx/gfx.hpp"
#include "shared/errors/errors.hpp"

namespace kestrel::golden {

// ReadPNG decodes the PNG file at path; a file that cannot be read is an error naming it.
Result<gfx::Picture> ReadPNG(const std::string& path);

// Compare answers no error when got equals the PNG at goldenPath in size and every pixel.
// Otherwise it writes got to outDir/<name>.png and a difference picture (differing pixels red
// over a faded copy of the golden image) to outDir/<name>-diff.png, and answers an error that
// counts the differing pixels and names both files. name is the golden file's name without
// ".png". A golden file that is missing or unreadable counts as a difference.
Error Compare(const gfx::Image& got, const std::string& goldenPath, const std::string& outDir);

}  // namespace kestrel::golden
