// A folder on disk, read with POSIX calls.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "client/embedfs/backend.hpp"
#include "client/embedfs/diskfile.hpp"

namespace kestrel::embedfs {
namespace {

Error SystemError(int err) {
  if (err == ENOENT) return ErrNotExist;
  if (err == ENOTDIR) return ErrNotExist;  // a file where a folder was expected
  return Error::New(SystemText(err));
}

class DirBackend : public Backend {
 public:
  explicit DirBackend(std::string dir) : dir_(std::move(dir)) {}

  // Through ReadDiskFile: a theme folder may hold a FIFO, a link to /dev/zero or a huge file
  // where a picture should be, and none of them may hang the reader or fill memory.
  Result<Bytes> Read(const std::string& path) const override {
    auto data = ReadDiskFile(Full(path));
    if (!data) {
      if (Is(data.error(), ErrNotExist)) return Fail(ErrNotExist);
      if (Is(data.error(), ErrIsDir)) return Fail(ErrIsDir);
      return Fail(data.error());
    }
    auto bytes = std::make_shared<std::vector<uint8_t>>(std::move(*data));
    std::span<const uint8_t> view(bytes->data(), bytes->size());
    return Bytes(view, std::move(bytes));
  }

  Result<FileInfo> Stat(const std::string& path) const override {
    struct stat st {};
    if (::stat(Full(path).c_str(), &st) != 0) return Fail(SystemError(errno));
    bool dir = S_ISDIR(st.st_mode);
    return FileInfo{BaseName(path), dir, dir ? 0 : static_cast<size_t>(st.st_size)};
  }

  Result<std::vector<DirEntry>> List(const std::string& path) const override {
    std::string full = Full(path);
    DIR* d = ::opendir(full.c_str());
    if (!d) {
      int err = errno;
      if (err == ENOTDIR) return Fail(ErrNotDir);
      return Fail(SystemError(err));
    }
    std::vector<DirEntry> out;
    while (struct dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      struct stat st {};
      bool dir = ::stat((full + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      out.push_back({std::move(name), dir});
    }
    ::closedir(d);
    std::sort(out.begin(), out.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.Name < b.Name; });
    return out;
  }

 private:
  std::string Full(const std::string& path) const {
    return path.empty() ? dir_ : dir_ + "/" + path;
  }
  std::string dir_;
};

}  // namespace

std::shared_ptr<const Backend> NewDirBackend(std::string dir) {
  return std::make_shared<DirBackend>(std::move(dir));
}

}  // namespace kestrel::embedfs
