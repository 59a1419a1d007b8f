// Decoding a downloaded Zstandard frame into a file. The output (for a large file) is a shared
// mapping of the new file, handed to the decoder as a stable output buffer: the decoder then keeps
// no window of its own (its memory stays small however far back a patch reaches), and reaches back
// into what it has written and into the mapped older file directly. Pages already written are
// dropped from this process now and then; the page cache keeps them, so the resident memory stays
// bounded. The output is digested on a second thread as it grows.
#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_d_stableOutBuffer, ZSTD_getFrameHeader
#include "client/updater/unpack.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "client/updater/internal.hpp"
#include "shared/updates/updates.hpp"

namespace kestrel::updater {

namespace {

// A read-only or read-write shared mapping of a whole file, unmapped at the end.
struct Mapping {
  void* at = MAP_FAILED;
  std::size_t size = 0;
  ~Mapping() {
    if (at != MAP_FAILED) ::munmap(at, size);
  }
  const unsigned char* bytes() const { return static_cast<const unsigned char*>(at); }
};

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

struct DCtx {
  ZSTD_DCtx* ctx = ZSTD_createDCtx();
  ~DCtx() { ZSTD_freeDCtx(ctx); }
};

std::string windowText(unsigned long long bytes) {
  if (bytes >= (1ULL << 30) && bytes % (1ULL << 30) == 0) return Sprintf("%llu GiB", bytes >> 30);
  if (bytes >= (1ULL << 20) && bytes % (1ULL << 20) == 0) return Sprintf("%llu MiB", bytes >> 20);
  return Sprintf("%llu-byte", bytes);
}

Error zstdError(size_t code) {
  return Error::New(LowerFirst(ZSTD_getErrorName(code)));
}

// Drops the written pages before `end` from this process (the file keeps them).
void release(Mapping& m, std::size_t end) {
#if defined(__linux__)
  std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
  end -= end % page;
  if (end > 0) ::madvise(m.at, end, MADV_DONTNEED);
#else
  (void)m, (void)end;
#endif
}

// Hasher digests the output on a thread of its own while the decoder goes on: the bytes before
// the decoder's position never change again.
class Hasher {
 public:
  // Without threaded, reach digests at once (for small files a thread costs more than it saves).
  Hasher(const unsigned char* bytes, bool threaded) : bytes_(bytes) {
    if (threaded) thread_ = std::thread([this] { run(); });
  }
  ~Hasher() {
    {
      std::lock_guard lock(mu_);
      abandon_ = true;
    }
    (void)sum();
  }
  // reach: the output is final up to end.
  void reach(std::size_t end) {
    if (!thread_.joinable()) {
      std::size_t at = hashed_.load();
      sha_.Write(bytes_ + at, end - at);
      hashed_ = end;
      return;
    }
    {
      std::lock_guard lock(mu_);
      ready_ = end;
    }
    cv_.notify_one();
  }
  std::size_t hashed() const { return hashed_.load(); }
  // waitFor holds the decoder until the digest has reached at least pos (memory stays bounded
  // when decoding outruns digesting).
  void waitFor(std::size_t pos) {
    std::unique_lock lock(mu_);
    doneCv_.wait(lock, [&] { return hashed_.load() >= pos; });
  }
  // sum waits for what was reached to be digested: its SHA-256.
  std::string sum() {
    {
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    cv_.notify_one();
    if (thread_.joinable()) thread_.join();
    return sha_.HexSum();
  }

 private:
  void run() {
    std::size_t at = 0;
    for (;;) {
      std::size_t end;
      {
        std::unique_lock lock(mu_);
        cv_.wait(lock, [&] { return ready_ > at || stop_ || abandon_; });
        if (abandon_) return;
        end = ready_;
        if (end == at) return;  // stopped, and digested to the end
      }
      while (at < end) {
        std::size_t n = std::min<std::size_t>(end - at, 1 << 20);
        sha_.Write(bytes_ + at, n);
        {
          std::lock_guard lock(mu_);
          hashed_ = at += n;
        }
        doneCv_.notify_one();
      }
    }
  }

  const unsigned char* bytes_;
  updates::Sha256 sha_;
  std::mutex mu_;
  std::condition_variable cv_, doneCv_;
  std::size_t ready_ = 0;
  bool stop_ = false, abandon_ = false;
  std::atomic<std::size_t> hashed_{0};
  std::thread thread_;
};

Error decode(const std::string& packed, const std::string& older, const std::string& out, int outFd,
             std::int64_t size, const std::string& sha256, bool sync, UnpackStats* stats) {
  Fd in{::open(packed.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) return SystemError("open", packed, errno);

  // The older file, mapped: a patch reaches into it anywhere, and it is never read whole.
  Fd olderFd;
  Mapping olderMap;
  if (!older.empty()) {
    olderFd.fd = ::open(older.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (olderFd.fd < 0) return SystemError("open the older file", older, errno);
    if (::fstat(olderFd.fd, &st) != 0) return SystemError("stat", older, errno);
    if (!S_ISREG(st.st_mode) || st.st_size < 1 || st.st_size > updates::MaxFileSize)
      return Errorf("the older file %s isn't one to patch", older.c_str());
    olderMap.size = std::size_t(st.st_size);
    olderMap.at = ::mmap(nullptr, olderMap.size, PROT_READ, MAP_PRIVATE, olderFd.fd, 0);
    if (olderMap.at == MAP_FAILED) return SystemError("map", older, errno);
  }

  // A small file is decoded into memory and written at once, which costs less than faulting in
  // a mapping's pages; a large one through a mapping of the new file.
  const bool inMemory = size <= (8 << 20);
  std::unique_ptr<unsigned char[]> heap;
  Mapping outMap;
  if (inMemory) {
    heap.reset(new (std::nothrow) unsigned char[std::size_t(size)]);
    if (!heap) return Errorf("no memory to decode %s", out.c_str());
  } else {
    // The output's blocks are taken now, so that a full disk is an error here and never a fault
    // while writing through the mapping.
#if defined(__APPLE__)
    fstore_t room = {F_ALLOCATEALL, F_PEOFPOSMODE, 0, off_t(size), 0};
    if (::fcntl(outFd, F_PREALLOCATE, &room) != 0 || ::ftruncate(outFd, off_t(size)) != 0)
      return SystemError("make room for", out, errno);
#else
    if (int rc = ::posix_fallocate(outFd, 0, off_t(size)); rc != 0)
      return SystemError("make room for", out, rc);
#endif
    outMap.size = std::size_t(size);
    outMap.at = ::mmap(nullptr, outMap.size, PROT_READ | PROT_WRITE, MAP_SHARED, outFd, 0);
    if (outMap.at == MAP_FAILED) return SystemError("map", out, errno);
  }
  unsigned char* const outBytes = inMemory ? heap.get() : static_cast<unsigned char*>(outMap.at);

  DCtx d;
  if (d.ctx == nullptr) return Error::New("no memory for the decoder");
  const int windowLog = updates::PatchWindowLog(std::int64_t(olderMap.size), size);
  size_t rc = ZSTD_DCtx_setParameter(d.ctx, ZSTD_d_windowLogMax, windowLog);
  if (!ZSTD_isError(rc)) rc = ZSTD_DCtx_setParameter(d.ctx, ZSTD_d_stableOutBuffer, 1);
  if (!ZSTD_isError(rc) && olderMap.size > 0)
    rc = ZSTD_DCtx_refPrefix(d.ctx, olderMap.at, olderMap.size);
  if (ZSTD_isError(rc)) return zstdError(rc);

  std::vector<unsigned char> buf(256 << 10);  // small reads: the digest follows closely
  ZSTD_outBuffer output{outBytes, std::size_t(size), 0};
  std::optional<Hasher> sha;
  try {
    sha.emplace(outBytes, !inMemory);
  } catch (const std::exception& e) {  // no thread: never let it leave the updater
    return Errorf("digest %s: %s", out.c_str(), LowerFirst(e.what()).c_str());
  }
  bool headerChecked = false, ended = false;
  std::size_t released = 0, slice = 128 << 10;
  for (;;) {
    ssize_t got = ::read(in.fd, buf.data(), buf.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return SystemError("read", packed, errno);
    if (got == 0) break;
    if (ended) return Error::New("bytes follow its frame");
    ZSTD_inBuffer input{buf.data(), std::size_t(got), 0};
    if (!headerChecked) {
      // The header alone tells a frame that wants too much; say so plainly.
      ZSTD_frameHeader h;
      size_t need = ZSTD_getFrameHeader(&h, input.src, input.size);
      if (ZSTD_isError(need)) return zstdError(need);
      headerChecked = true;  // a header cut short is the decoder's to report
      if (need == 0) {
        if (h.frameType != ZSTD_frame) return Error::New("it holds no Zstandard frame");
        if (h.windowSize > (1ULL << windowLog))
          return Errorf("its frame asks for a %s window", windowText(h.windowSize).c_str());
        if (h.frameContentSize != ZSTD_CONTENTSIZE_UNKNOWN &&
            h.frameContentSize > static_cast<unsigned long long>(size))
          return Errorf("it decodes past the listed %lld bytes", static_cast<long long>(size));
      }
    }
    while (input.pos < input.size) {
      if (ended) return Error::New("bytes follow its frame");
      std::size_t before = output.pos;
      // The decoder is handed a slice of the input at a time, narrowed while a slice yields
      // much (a patch's blocks are tiny), so that the output grows in steps the digest and the
      // page dropping can follow.
      ZSTD_inBuffer part{input.src, std::min(input.size, input.pos + slice), input.pos};
      size_t left = ZSTD_decompressStream(d.ctx, &output, &part);
      input.pos = part.pos;
      const std::size_t made = output.pos - before;
      slice = made > (2u << 20) ? std::max<std::size_t>(slice / 2, 256)
                                : std::min<std::size_t>(slice * 2, 128 << 10);
      if (ZSTD_isError(left)) {
        if (output.pos == output.size || ZSTD_getErrorCode(left) == ZSTD_error_dstSize_tooSmall)
          return Errorf("it decodes past the listed %lld bytes", static_cast<long long>(size));
        if (ZSTD_getErrorCode(left) == ZSTD_error_frameParameter_windowTooLarge)
          return Errorf("its frame asks for a window over %s",
                        windowText(1ULL << windowLog).c_str());
        return zstdError(left);
      }
      if (output.pos != before) sha->reach(output.pos);
      if (output.pos > sha->hashed() + (24u << 20)) sha->waitFor(output.pos - (8u << 20));
      if (stats) stats->decoderBytes = std::max(stats->decoderBytes, ZSTD_sizeof_DCtx(d.ctx));
      if (left == 0) ended = true;
      // Pages both written and digested leave this process (the page cache keeps them).
      if (!inMemory && sha->hashed() - released >= (8u << 20))
        release(outMap, released = sha->hashed());
      if (!ended && output.pos == output.size && input.pos < input.size && left > 0 &&
          before == output.pos)
        return Errorf("it decodes past the listed %lld bytes", static_cast<long long>(size));
    }
  }
  if (!ended) {
    if (output.pos == output.size)
      return Errorf("it decodes past the listed %lld bytes", static_cast<long long>(size));
    return Error::New("it ends early");
  }
  if (std::int64_t(output.pos) != size)
    return Errorf("it decodes to %lld bytes, not the %lld listed",
                  static_cast<long long>(output.pos), static_cast<long long>(size));
  if (sha->sum() != sha256)
    return Error::New("it decodes to other bytes than the file listed (their SHA-256 differs)");
  if (inMemory) {
    for (std::size_t at = 0; at < output.pos;) {
      ssize_t w = ::write(outFd, outBytes + at, output.pos - at);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return SystemError("write", out, errno);
      at += std::size_t(w);
    }
  } else if (sync && ::msync(outMap.at, outMap.size, MS_SYNC) != 0) {
    return SystemError("flush", out, errno);
  }
  return {};
}

}  // namespace

Error Unpack(const std::string& packed, const std::string& older, const std::string& out,
             std::int64_t size, const std::string& sha256, bool sync, UnpackStats* stats) {
  if (size < 1 || size > updates::MaxFileSize)
    return Errorf("a file of %lld bytes isn't one to unpack", static_cast<long long>(size));
  ::unlink(out.c_str());  // what an earlier attempt left is never continued
  Fd outFd{::open(out.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
  if (outFd.fd < 0) return SystemError("create", out, errno);
  Error err = decode(packed, older, out, outFd.fd, size, sha256, sync, stats);
  if (!err && sync) err = SyncFile(outFd.fd, out);
  if (!err && ::close(std::exchange(outFd.fd, -1)) != 0) err = SystemError("close", out, errno);
  if (err) ::unlink(out.c_str());
  return err;
}

}  // namespace kestrel::updater
