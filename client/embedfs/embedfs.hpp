// A read-only file tree: the files built into the program, a folder on disk, or an in-memory
// map for tests. Modules that read trees take an FS and work the same on all three.
//
// Paths are slash-separated and relative to the tree's root: "a/b.png". "." names the root.
// Empty paths, absolute paths, and paths with empty, "." or ".." elements (other than the lone
// ".") or a trailing slash are invalid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/errors/errors.hpp"

namespace kestrel::embedfs {

// Sentinels, found with Is() inside the returned errors ("open a.png: file does not exist").
extern const Error ErrNotExist;  // "file does not exist"
extern const Error ErrInvalid;   // "invalid argument"
extern const Error ErrIsDir;     // "is a directory"
extern const Error ErrNotDir;    // "not a directory"

// ValidPath reports whether path is a clean relative path as described above.
bool ValidPath(std::string_view path);

// Bytes: a whole file's contents. Built-in files point into static data; files read from disk
// or a map keep their storage alive through the shared owner, so a Bytes may outlive its FS.
class Bytes {
 public:
  Bytes() = default;
  Bytes(std::span<const uint8_t> data, std::shared_ptr<const void> owner = nullptr)
      : data_(data), owner_(std::move(owner)) {}

  std::span<const uint8_t> span() const { return data_; }
  operator std::span<const uint8_t>() const { return data_; }
  std::string_view view() const {
    return {reinterpret_cast<const char*>(data_.data()), data_.size()};
  }
  const uint8_t* data() const { return data_.data(); }
  size_t size() const { return data_.size(); }
  bool empty() const { return data_.empty(); }
  auto begin() const { return data_.begin(); }
  auto end() const { return data_.end(); }

 private:
  std::span<const uint8_t> data_;
  std::shared_ptr<const void> owner_;
};

struct FileInfo {
  std::string Name;  // the last element of the path ("." for the root)
  bool IsDir = false;
  size_t Size = 0;  // 0 for folders
};

struct DirEntry {
  std::string Name;
  bool IsDir = false;
  bool operator==(const DirEntry&) const = default;
};

// One built-in file, as listed by the code that kestrel_embed generates.
struct EmbeddedFile {
  const char* Path;  // relative to the embedded folder, slash-separated
  const uint8_t* Data;
  size_t Size;
};

class Backend;

// FS is a cheap handle (copies share the tree). A default FS is an empty tree.
class FS {
 public:
  FS();
  // The built-in files (the table must outlive the program: generated code passes static data).
  static FS Embedded(std::span<const EmbeddedFile> files);
  // The folder at path on disk. Nothing is read until asked; a missing folder reads as missing
  // files.
  static FS Dir(std::string path);
  // An in-memory tree from file path to contents; folders are implied by the paths. Invalid
  // paths in the map are ignored.
  static FS Map(const std::map<std::string, std::string>& files);

  // The sub-tree rooted at dir. Errors: "sub <dir>: invalid argument", "sub <dir>: file does not
  // exist", "sub <dir>: not a directory".
  Result<FS> Sub(std::string_view dir) const;
  // The whole file. Errors: "open <path>: invalid argument", "open <path>: file does not exist",
  // "read <path>: is a directory".
  Result<Bytes> ReadFile(std::string_view path) const;
  // Errors: "stat <path>: invalid argument", "stat <path>: file does not exist".
  Result<FileInfo> Stat(std::string_view path) const;
  // The entries of a folder, sorted by name. Errors: "open <path>: invalid argument",
  // "open <path>: file does not exist", "readdir <path>: not a directory".
  Result<std::vector<DirEntry>> ReadDir(std::string_view path) const;

 private:
  FS(std::shared_ptr<const Backend> backend, std::string root);
  std::string Join(std::string_view path) const;

  std::shared_ptr<const Backend> backend_;
  std::string root_;  // "" or "a/b/" (with the trailing slash)
};

}  // namespace kestrel::embedfs
