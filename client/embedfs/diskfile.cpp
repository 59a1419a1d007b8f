/*
 * Reads one whole disk file under a byte limit. It opens without blocking, checks with fstat that
 * the descriptor is a regular file no larger than the limit, then reads in 64 KiB chunks until end
 * of file, refusing the file if the bytes read pass the limit. FileCloser closes the descriptor on
 * every return after a successful open.
 */
#include "client/embedfs/diskfile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "client/embedfs/embedfs.hpp"

namespace kestrel::embedfs {

namespace {

struct FileCloser {
  int fd;
  ~FileCloser() { ::close(fd); }
};

}  // namespace

Result<std::vector<uint8_t>> ReadDiskFile(const std::string& path, int64_t limit) {
  // O_NONBLOCK keeps a FIFO with no writer from blocking the open; O_NOCTTY keeps a terminal
  // device from becoming the controlling terminal.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    int err = errno;
    std::string msg = Sprintf("open %s: %s", path.c_str(), SystemText(err).c_str());
    // ENOTDIR counts as missing: a file stands where the path expects a folder.
    if (err == ENOENT || err == ENOTDIR) return Fail(Error::WithCause(msg, ErrNotExist));
    return Fail(Error::New(msg));
  }
  FileCloser closer{fd};
  auto refuse = [&](const std::string& why) {
    return Fail(Errorf("read %s: %s", path.c_str(), why.c_str()));
  };
  struct stat st {};
  // fstat on the open descriptor, not stat on the path, so the checks apply to the very file that
  // is then read.
  if (::fstat(fd, &st) != 0) return refuse(SystemText(errno));
  if (S_ISDIR(st.st_mode))
    return Fail(Error::WithCause(Sprintf("read %s: is a directory", path.c_str()), ErrIsDir));
  if (!S_ISREG(st.st_mode)) return refuse("not a regular file");
  auto tooLarge = [&](long long size) {
    return refuse(Sprintf("%lld bytes, more than the %lld allowed", size,
                          static_cast<long long>(limit)));
  };
  if (st.st_size > limit) return tooLarge(static_cast<long long>(st.st_size));
  std::vector<uint8_t> data;
  data.reserve(static_cast<size_t>(st.st_size));
  uint8_t buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // An interrupted read is retried rather than reported.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return refuse(SystemText(errno));
    if (n == 0) break;
    data.insert(data.end(), buf, buf + n);
    // The file grew since it was measured: stop rather than follow it.
    if (static_cast<int64_t>(data.size()) > limit)
      return tooLarge(static_cast<long long>(data.size()));
  }
  return data;
}

}  // namespace kestrel::embedfs
