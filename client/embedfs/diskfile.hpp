// Reading one whole file from disk when its path may point anywhere: at a FIFO, a device, a
// folder or a file far larger than its kind ever is. Every file the toolkit reads from disk (a
// theme folder's files, an arrangement, a golden picture) comes through here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/errors/errors.hpp"

namespace kestrel::embedfs {

// The largest file read from disk when the caller names no smaller limit (32 MiB): far above
// any theme picture, font or description, far below what would hurt to hold in memory.
constexpr int64_t maxDiskFile = int64_t{32} << 20;

// The bytes of the regular file at path, never more than limit of them. The file is opened
// without blocking (a FIFO never waits for a writer) and refused unless it is a regular file
// (a folder, a FIFO, a device such as /dev/zero); one larger than limit is refused before it is
// read, and reading stops at limit if it grew meanwhile. Every error names the path:
//   "open <path>: <system text>"             (cause ErrNotExist when it does not exist)
//   "read <path>: is a directory"            (cause ErrIsDir)
//   "read <path>: not a regular file"
//   "read <path>: <n> bytes, more than the <limit> allowed"
Result<std::vector<uint8_t>> ReadDiskFile(const std::string& path, int64_t limit = maxDiskFile);

}  // namespace kestrel::embedfs
