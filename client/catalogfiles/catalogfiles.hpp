// The files built into the program: the assets tree (font and themes), the production art
// folder and the item icon sheet, plus the source tree's location recorded at build time.
#pragma once

#include <string>

#include "client/embedfs/embedfs.hpp"

namespace kestrel::catalogfiles {

// The built-in "assets" tree: m5x7.ttf and themes/<name>/.
embedfs::FS Assets();
// The built-in production art; its root is the set's root ("icons/action/harvest.png").
embedfs::FS Art();
// The item icon sheet: items.json and items.png.
embedfs::FS Items();

// The source tree's root on the machine that built the program.
std::string Root();

}  // namespace kestrel::catalogfiles
