// Making a release's compressed copies and patches with Zstandard: the file compressed whole, and
// patches that rebuild it from an older release's file (patch-from: the older file is the
// frame's reference, found with the long-distance matcher, within a window that covers it).
// Used by kestrel-release and the download benchmark.
#pragma once

#include <cstdint>
#include <string>

#include "shared/errors/errors.hpp"

namespace kestrel::release {

struct Made {
  std::int64_t size = 0;
  std::string sha256;
};

// LevelFor: the compression level for a file of size bytes (the strongest for small files, a
// quicker one where the strongest would take minutes).
int LevelFor(std::int64_t size);

// Compress writes file compressed whole, one frame, to out (created or replaced, flushed to
// disk), and checks that it decodes to file again.
Result<Made> Compress(const std::string& file, const std::string& out, int level);

// Patch writes a patch that rebuilds file from older to out (created or replaced, flushed to
// disk), and checks it by applying it to older and comparing the result with file.
Result<Made> Patch(const std::string& older, const std::string& file, const std::string& out,
                   int level);

}  // namespace kestrel::release
