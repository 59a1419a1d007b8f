/*
 * Compresses a file with zstd, optionally using an older file as a reference so the output works
 * as a patch against it. The Mapped class maps inputs read-only, and both Compress and Patch
 * funnel into make. make compresses with checksums and long-distance matching, then decodes the
 * result under the same window limit and compares it byte for byte. Only after that check passes
 * does it write the output with fsync and return the compressed size and the SHA-256 hex of the
 * compressed bytes.
 */
#include "tools/release/packing.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "shared/updates/updates.hpp"

namespace kestrel::release {

namespace {

Error sysError(const char* op, const std::string& path, int err) {
  return Errorf("%s %s: %s", op, path.c_str(), SystemText(err).c_str());
}

Error zstdError(const char* what, size_t code) {
  return Errorf("%s: %s", what, LowerFirst(ZSTD_getErrorName(code)).c_str());
}

// A whole file mapped read-only.
class Mapped {
 public:
  // Empty files are never mapped, so the MAP_FAILED and size checks keep munmap from running on
  // anything that was not mapped.
  ~Mapped() {
    if (at_ != MAP_FAILED && size_ > 0) ::munmap(at_, size_);
  }
  Error open(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return sysError("open", path, errno);
    struct stat st;
    Error err;
    if (::fstat(fd, &st) != 0)
      err = sysError("stat", path, errno);
    else if (!S_ISREG(st.st_mode))
      err = Errorf("%s isn't a regular file", path.c_str());
    else if (st.st_size > 0) {
      // A zero-length file skips mmap and stays at MAP_FAILED with size 0.
      size_ = std::size_t(st.st_size);
      at_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
      if (at_ == MAP_FAILED) err = sysError("map", path, errno);
    }
    ::close(fd);
    return err;
  }
  // For an empty file this returns a pointer to a literal empty string, so callers get a non-null
  // pointer paired with size 0.
  const void* data() const { return at_ == MAP_FAILED ? "" : at_; }
  std::size_t size() const { return size_; }

 private:
  void* at_ = MAP_FAILED;
  std::size_t size_ = 0;
};

struct CCtxFree {
  void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};
struct DCtxFree {
  void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};

Error writeFile(const std::string& path, const void* data, std::size_t n) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return sysError("create", path, errno);
  auto p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    // A write interrupted by a signal is retried, and a partial write advances p and shrinks n
    // until every byte is written.
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) {
      int err = errno;
      ::close(fd);
      return sysError("write", path, err);
    }
    p += w;
    n -= std::size_t(w);
  }
  // The fsync and close errors are reported so that success means the bytes reached the disk.
  if (::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    return sysError("write", path, err);
  }
  if (::close(fd) != 0) return sysError("write", path, errno);
  return {};
}

// make compresses file with older (may be empty) as the reference and checks the result.
Result<Made> make(const Mapped* older, const std::string& file, const std::string& out, int level) {
  Mapped src;
  if (Error err = src.open(file)) return Fail(err);
  // With no reference, the window is sized for the new file alone.
  const std::int64_t olderSize = older ? std::int64_t(older->size()) : 0;
  const int windowLog = updates::PatchWindowLog(olderSize, std::int64_t(src.size()));

  std::unique_ptr<ZSTD_CCtx, CCtxFree> c(ZSTD_createCCtx());
  if (!c) return Fail(Error::New("no memory for the compressor"));
  size_t rc = ZSTD_CCtx_setParameter(c.get(), ZSTD_c_compressionLevel, level);
  if (!ZSTD_isError(rc)) rc = ZSTD_CCtx_setParameter(c.get(), ZSTD_c_checksumFlag, 1);
  if (!ZSTD_isError(rc)) rc = ZSTD_CCtx_setParameter(c.get(), ZSTD_c_enableLongDistanceMatching, 1);
  if (!ZSTD_isError(rc)) {
    // The window covers the older file and the new one; never more than the launcher accepts.
    rc = ZSTD_CCtx_setParameter(c.get(), ZSTD_c_windowLog,
                                older ? windowLog : std::min(windowLog, 27));
  }
  // A zstd prefix applies only to the next frame, and an empty older file is simply not
  // referenced.
  if (!ZSTD_isError(rc) && older && older->size() > 0)
    rc = ZSTD_CCtx_refPrefix(c.get(), older->data(), older->size());
  if (ZSTD_isError(rc)) return Fail(zstdError("compress", rc));
  // ZSTD_compressBound gives the worst-case size, so the compressed output always fits in dst.
  std::vector<char> dst(ZSTD_compressBound(src.size()));
  size_t n = ZSTD_compress2(c.get(), dst.data(), dst.size(), src.data(), src.size());
  if (ZSTD_isError(n)) return Fail(zstdError("compress", n));

  // Applied as the launcher applies it (the same window limit), and compared byte for byte.
  std::unique_ptr<ZSTD_DCtx, DCtxFree> d(ZSTD_createDCtx());
  if (!d) return Fail(Error::New("no memory for the decoder"));
  // The decoder accepts windowLog, and without a reference the compressor used at most that, so
  // the check decodes whatever make wrote.
  rc = ZSTD_DCtx_setParameter(d.get(), ZSTD_d_windowLogMax, windowLog);
  if (!ZSTD_isError(rc) && older && older->size() > 0)
    rc = ZSTD_DCtx_refPrefix(d.get(), older->data(), older->size());
  if (ZSTD_isError(rc)) return Fail(zstdError("check", rc));
  // One spare byte lets an over-long result show up as got greater than src.size(), and it keeps
  // the buffer non-empty for an empty file.
  std::vector<char> back(src.size() + 1);
  size_t got = ZSTD_decompressDCtx(d.get(), back.data(), back.size(), dst.data(), n);
  if (ZSTD_isError(got)) return Fail(zstdError("check: apply", got));
  if (got != src.size() || std::memcmp(back.data(), src.data(), got) != 0)
    return Fail(Error::New("check: it does not rebuild the file"));

  if (Error err = writeFile(out, dst.data(), n)) return Fail(err);
  // The digest covers the compressed output, not the source file.
  return Made{std::int64_t(n), updates::Sha256Hex(std::string_view(dst.data(), n))};
}

}  // namespace

int LevelFor(std::int64_t size) {
  // The cutoff is 32 MiB (33554432 bytes): a file of exactly that size gets level 19, and one byte
  // more gets level 12.
  return size <= (32 << 20) ? 19 : 12;
}

Result<Made> Compress(const std::string& file, const std::string& out, int level) {
  return make(nullptr, file, out, level);
}

Result<Made> Patch(const std::string& older, const std::string& file, const std::string& out,
                   int level) {
  Mapped ref;
  // ref must outlive make because the compressor and decoder read the prefix straight from its
  // mapping.
  if (Error err = ref.open(older)) return Fail(err);
  return make(&ref, file, out, level);
}

}  // namespace kestrel::release
