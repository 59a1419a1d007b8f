/*
 * Validates tree paths and routes FS calls to a shared Backend. Each FS method rejects an invalid
 * path with ErrInvalid, joins it with root_ through Join, asks the backend, and wraps any error
 * with the operation and the caller's own path, so a sub-tree's root never shows in messages. Sub
 * stats the joined path and returns a new FS that shares the backend under a longer root.
 */
#include "client/embedfs/embedfs.hpp"

#include "client/embedfs/backend.hpp"

namespace kestrel::embedfs {

const Error ErrNotExist = Error::New("file does not exist");
const Error ErrInvalid = Error::New("invalid argument");
const Error ErrIsDir = Error::New("is a directory");
const Error ErrNotDir = Error::New("not a directory");

// Walks the elements between slashes; an empty element catches a leading, doubled or trailing
// slash. For example "sub/" yields "sub" then "" and fails, while "a/b" yields "a" and "b" and
// passes.
bool ValidPath(std::string_view path) {
  if (path == ".") return true;
  if (path.empty()) return false;
  size_t start = 0;
  while (true) {
    size_t slash = path.find('/', start);
    std::string_view elem =
        path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
    if (elem.empty() || elem == "." || elem == "..") return false;
    // A NUL byte would cut the path short once a disk backend passes it to the C library through
    // c_str.
    if (elem.find('\0') != std::string_view::npos) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

std::string BaseName(const std::string& path) {
  if (path.empty()) return ".";
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

// Builds "<op> <path>: <cause>" and keeps the cause, so Is still finds the sentinel, e.g. "open
// a.png: file does not exist".
Error OpError(const char* op, std::string_view path, const Error& cause) {
  return Wrap(Sprintf("%s %.*s", op, static_cast<int>(path.size()), path.data()), cause);
}

}  // namespace

// A tree backend with no files; its root still exists, so ReadDir(".") gives an empty list.
FS::FS() : backend_(NewTreeBackend({}, nullptr)) {}

FS::FS(std::shared_ptr<const Backend> backend, std::string root)
    : backend_(std::move(backend)), root_(std::move(root)) {}

FS FS::Embedded(std::span<const EmbeddedFile> files) {
  return FS(NewTreeBackend({files.begin(), files.end()}, nullptr), "");
}

FS FS::Dir(std::string path) {
  return FS(NewDirBackend(std::move(path)), "");
}

FS FS::Map(const std::map<std::string, std::string>& files) {
  // The copied map owns the bytes; its nodes never move, so the spans stay valid.
  auto owned = std::make_shared<const std::map<std::string, std::string>>(files);
  std::vector<EmbeddedFile> table;
  for (const auto& [path, data] : *owned) {
    // ValidPath accepts ".", but it names the root, not a file, so it is skipped.
    if (!ValidPath(path) || path == ".") continue;
    table.push_back({path.c_str(), reinterpret_cast<const uint8_t*>(data.data()), data.size()});
  }
  return FS(NewTreeBackend(std::move(table), owned), "");
}

std::string FS::Join(std::string_view path) const {
  // The root itself is root_ without its trailing slash, or "" at the top: root "sub/deeper/"
  // gives "sub/deeper". For any other path, root_ already ends in a slash, so concatenation gives
  // "sub/a.txt".
  if (path == ".") return root_.empty() ? "" : root_.substr(0, root_.size() - 1);
  return root_ + std::string(path);
}

Result<FS> FS::Sub(std::string_view dir) const {
  if (!ValidPath(dir)) return Fail(OpError("sub", dir, ErrInvalid));
  if (dir == ".") return *this;
  auto info = backend_->Stat(Join(dir));
  if (!info) return Fail(OpError("sub", dir, info.error()));
  if (!info->IsDir) return Fail(OpError("sub", dir, ErrNotDir));
  // The trailing slash keeps Join's plain concatenation correct for paths under the new root.
  return FS(backend_, Join(dir) + "/");
}

Result<Bytes> FS::ReadFile(std::string_view path) const {
  if (!ValidPath(path)) return Fail(OpError("open", path, ErrInvalid));
  auto data = backend_->Read(Join(path));
  if (!data) {
    // Only a backend ErrIsDir is reported as "read"; everything else, including a missing file, is
    // reported as "open".
    return Fail(OpError(Is(data.error(), ErrIsDir) ? "read" : "open", path, data.error()));
  }
  return data;
}

Result<FileInfo> FS::Stat(std::string_view path) const {
  if (!ValidPath(path)) return Fail(OpError("stat", path, ErrInvalid));
  auto info = backend_->Stat(Join(path));
  if (!info) return Fail(OpError("stat", path, info.error()));
  return info;
}

Result<std::vector<DirEntry>> FS::ReadDir(std::string_view path) const {
  if (!ValidPath(path)) return Fail(OpError("open", path, ErrInvalid));
  auto list = backend_->List(Join(path));
  if (!list) {
    // Only ErrNotDir is reported as "readdir"; a missing folder stays "open".
    return Fail(OpError(Is(list.error(), ErrNotDir) ? "readdir" : "open", path, list.error()));
  }
  return list;
}

}  // namespace kestrel::embedfs
