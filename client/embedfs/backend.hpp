// The storage behind an FS. Paths given to a backend are already valid and joined with the
// sub-tree's root; "" is the root. Errors are the bare sentinels (ErrNotExist, ErrIsDir,
// ErrNotDir) or a system message; FS adds the operation and the caller's path.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/embedfs/embedfs.hpp"

namespace kestrel::embedfs {

class Backend {
 public:
  virtual ~Backend() = default;
  virtual Result<Bytes> Read(const std::string& path) const = 0;
  virtual Result<FileInfo> Stat(const std::string& path) const = 0;
  virtual Result<std::vector<DirEntry>> List(const std::string& path) const = 0;
};

// Files in memory, folders implied by the file paths. owner keeps the bytes alive.
std::shared_ptr<const Backend> NewTreeBackend(std::vector<EmbeddedFile> files,
                                              std::shared_ptr<const void> owner);
// A folder on disk.
std::shared_ptr<const Backend> NewDirBackend(std::string dir);

// The last element of a backend path ("." for the root).
std::string BaseName(const std::string& path);

}  // namespace kestrel::embedfs
