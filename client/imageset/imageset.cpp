#include "client/imageset/imageset.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "client/catalogfiles/catalogfiles.hpp"
#include "client/embedfs/embedfs.hpp"
#include "shared/log/log.hpp"

namespace kestrel::imageset {

namespace {

struct Sets {
  bool ready = false;
  std::vector<std::string> dirs;
  std::string names;
};

Sets& sets() {
  static Sets s;
  return s;
}

std::string_view trimSpace(std::string_view s) {
  auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// dir and rel joined with "/" and cleaned; an empty side is left out.
std::string joinPath(std::string_view dir, std::string_view rel) {
  if (dir.empty()) return rel.empty() ? "" : production::cleanPath(rel);
  if (rel.empty()) return production::cleanPath(dir);
  return production::cleanPath(std::string(dir) + "/" + std::string(rel));
}

}  // namespace

void setDirs(std::vector<std::string> dirs) {
  Sets& s = sets();
  s.ready = true;
  s.names.clear();
  for (size_t i = 0; i < dirs.size(); i++) s.names += (i ? ", " : "") + dirs[i];
  s.dirs = std::move(dirs);
}

void Init() {
  if (sets().ready) return;
  const char* value = std::getenv("IMAGE_SET");
  setDirs(dirsFor(value ? value : ""));
}

const std::vector<std::string>& SetDirs() {
  Init();
  return sets().dirs;
}

const std::string& SetNames() {
  Init();
  return sets().names;
}

std::vector<std::string> dirsFor(std::string_view value) {
  std::vector<std::string> dirs;
  size_t i = 0;
  for (;;) {
    size_t j = value.find(',', i);
    std::string dir = dirFor(trimSpace(value.substr(i, j == std::string_view::npos ? j : j - i)));
    if (!dir.empty()) {
      std::error_code ec;
      if (std::filesystem::is_directory(dir, ec)) {
        dirs.push_back(std::move(dir));
      } else {
        log::Printf("images: %s=%.*s: no image set at %s; leaving it out", "IMAGE_SET",
                    static_cast<int>(value.size()), value.data(), dir.c_str());
      }
    }
    if (j == std::string_view::npos) break;
    i = j + 1;
  }
  return dirs;
}

std::string dirFor(std::string_view name) {
  if (name.empty()) return "";
  if (name.find('/') != std::string_view::npos) return std::string(name);
  return joinPath(SetsDir(), name);
}

std::string SetsDir() {
  return joinPath(catalogfiles::Root(), "client/images");
}

Result<gfx::Picture> load(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    int err = errno;
    std::string msg = Sprintf("open %s: %s", path.c_str(), std::strerror(err));
    // A missing file keeps the tree's not-exist error as its cause, so callers can tell it.
    return Fail(err == ENOENT ? Error::WithCause(msg, embedfs::ErrNotExist) : Error::New(msg));
  }
  std::vector<uint8_t> data;
  uint8_t buf[1 << 14];
  size_t n;
  errno = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
  int readErr = std::ferror(f) ? (errno ? errno : EIO) : 0;
  std::fclose(f);
  // The file opened: whatever goes wrong from here on (a folder, a broken disk, broken bytes)
  // is a picture that cannot be decoded.
  if (readErr)
    return Fail(Wrap("decode", Errorf("read %s: %s", path.c_str(), std::strerror(readErr))));
  auto pic = gfx::DecodePNG(data);
  if (!pic) return Fail(Wrap("decode", pic.error()));
  return pic;
}

std::optional<gfx::Picture> loadFirst(std::string_view path) {
  for (const std::string& dir : SetDirs()) {
    auto pic = load(joinPath(dir, path));
    if (pic) return std::move(*pic);
    if (!Is(pic.error(), embedfs::ErrNotExist))
      log::Printf("images: %.*s: %s", static_cast<int>(path.size()), path.data(),
                  pic.error().message().c_str());
  }
  return std::nullopt;
}

Patched PatchQuiet(gfx::Picture pic, std::span<const production::Cell> cells) {
  if (SetDirs().empty()) return Patched{std::move(pic), 0, 0};
  auto r = production::patchCells(std::move(pic), cells, loadFirst);
  return Patched{std::move(r.Pic), r.Count, r.Scaled};
}

gfx::Picture Patch(std::string_view label, gfx::Picture pic,
                   std::span<const production::Cell> cells) {
  if (SetNames().empty()) return pic;
  Patched r = PatchQuiet(std::move(pic), cells);
  log::Printf("images: %.*s: %d of %zu from %s (%d scaled to fit)", static_cast<int>(label.size()),
              label.data(), r.Replaced, cells.size(), SetNames().c_str(), r.Scaled);
  return std::move(r.Pic);
}

}  // namespace kestrel::imageset
