#include "client/imageset/imageset.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

// PNG files start with these eight bytes.
constexpr uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct FileCloser {
  int fd;
  ~FileCloser() { ::close(fd); }
};

// Reads up to n bytes, retrying interrupted reads; answers how many came, or -1.
ssize_t readSome(int fd, uint8_t* buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(fd, buf + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(got);
}

}  // namespace

Result<gfx::Picture> load(const std::string& path) {
  // Without blocking: a FIFO in a set folder must not wait for a writer (it is refused below).
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    std::string msg = Sprintf("open %s: %s", path.c_str(), SystemText(err).c_str());
    // A missing file keeps the tree's not-exist error as its cause, so callers can tell it.
    return Fail(err == ENOENT ? Error::WithCause(msg, embedfs::ErrNotExist) : Error::New(msg));
  }
  FileCloser closer{fd};
  // The file opened: whatever goes wrong from here on (a folder, a device, a file too large,
  // a broken disk, broken bytes) is a picture that cannot be decoded.
  auto readError = [&](const std::string& why) {
    return Fail(Wrap("decode", Errorf("read %s: %s", path.c_str(), why.c_str())));
  };
  struct stat st;
  if (::fstat(fd, &st) != 0) return readError(SystemText(errno));
  // Only regular files: a folder, a FIFO or a device (a link to /dev/zero) is never read.
  if (!S_ISREG(st.st_mode)) return readError("not a regular file");
  if (st.st_size > maxPictureFile) {
    return readError(Sprintf("%lld bytes, more than the %lld a picture may have",
                             static_cast<long long>(st.st_size),
                             static_cast<long long>(maxPictureFile)));
  }
  // The signature first: a file that is no PNG is refused after eight bytes, not read whole.
  std::vector<uint8_t> data(sizeof pngSignature);
  ssize_t head = readSome(fd, data.data(), data.size());
  if (head < 0) return readError(SystemText(errno));
  data.resize(static_cast<size_t>(head));
  if (data.size() < sizeof pngSignature ||
      std::memcmp(data.data(), pngSignature, sizeof pngSignature) != 0) {
    auto pic = gfx::DecodePNG(data);  // its own message for a wrong signature
    return Fail(Wrap("decode", pic ? Error::New("png: not a PNG file") : pic.error()));
  }
  // The rest, never past the limit even if the file grew since it was measured.
  data.reserve(static_cast<size_t>(st.st_size));
  uint8_t buf[1 << 16];
  for (;;) {
    ssize_t n = readSome(fd, buf, sizeof buf);
    if (n < 0) return readError(SystemText(errno));
    if (n == 0) break;
    data.insert(data.end(), buf, buf + n);
    if (data.size() > static_cast<size_t>(maxPictureFile))
      return readError(Sprintf("more than the %lld bytes a picture may have",
                               static_cast<long long>(maxPictureFile)));
  }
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
