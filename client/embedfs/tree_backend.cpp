// Files held in memory (built-in or from a map). Folders are not stored: a folder exists when
// some file's path lies under it, and the root always exists.
#include <map>

#include "client/embedfs/backend.hpp"

namespace kestrel::embedfs {
namespace {

class TreeBackend : public Backend {
 public:
  TreeBackend(std::vector<EmbeddedFile> files, std::shared_ptr<const void> owner)
      : owner_(std::move(owner)) {
    for (const EmbeddedFile& f : files) files_[f.Path] = std::span<const uint8_t>(f.Data, f.Size);
  }

  Result<Bytes> Read(const std::string& path) const override {
    auto it = files_.find(path);
    if (it != files_.end()) return Bytes(it->second, owner_);
    return Fail(IsDir(path) ? ErrIsDir : ErrNotExist);
  }

  Result<FileInfo> Stat(const std::string& path) const override {
    auto it = files_.find(path);
    if (it != files_.end()) return FileInfo{BaseName(path), false, it->second.size()};
    if (IsDir(path)) return FileInfo{BaseName(path), true, 0};
    return Fail(ErrNotExist);
  }

  Result<std::vector<DirEntry>> List(const std::string& path) const override {
    if (files_.contains(path)) return Fail(ErrNotDir);
    if (!IsDir(path)) return Fail(ErrNotExist);
    std::string prefix = path.empty() ? "" : path + "/";
    std::vector<DirEntry> out;
    for (auto it = files_.lower_bound(prefix); it != files_.end() && it->first.starts_with(prefix);
         ++it) {
      std::string rest = it->first.substr(prefix.size());
      size_t slash = rest.find('/');
      DirEntry e{rest.substr(0, slash), slash != std::string::npos};
      // Files under one folder are adjacent in the sorted map, so one check removes repeats.
      if (out.empty() || out.back() != e) out.push_back(std::move(e));
    }
    return out;
  }

 private:
  bool IsDir(const std::string& path) const {
    if (path.empty()) return true;
    std::string prefix = path + "/";
    auto it = files_.lower_bound(prefix);
    return it != files_.end() && it->first.starts_with(prefix);
  }

  std::map<std::string, std::span<const uint8_t>> files_;
  std::shared_ptr<const void> owner_;
};

}  // namespace

std::shared_ptr<const Backend> NewTreeBackend(std::vector<EmbeddedFile> files,
                                              std::shared_ptr<const void> owner) {
  return std::make_shared<TreeBackend>(std::move(files), std::move(owner));
}

}  // namespace kestrel::embedfs
