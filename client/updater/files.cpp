// Small file-system helpers of the updater: system errors, folders, and state files that are
// replaced whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "client/updater/internal.hpp"

namespace kestrel::updater {

Error SystemError(std::string_view op, const std::string& path, int err) {
  return Errorf("%.*s %s: %s", int(op.size()), op.data(), path.c_str(), SystemText(err).c_str());
}

Error MakeDirs(const std::string& path) {
  // Each missing folder is made with mode 0755 (before the process's creation mask).
  std::string part;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    part = path.substr(0, pos);
    if (part.empty()) continue;
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
      return SystemError("mkdir", part, errno);
  }
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return SystemError("stat", path, errno);
  if (!S_ISDIR(st.st_mode)) return SystemError("mkdir", path, ENOTDIR);
  return {};
}

Error WriteReplacing(const std::string& dir, const std::string& name, const std::string& text) {
  // Readers see the old or the new content, never a half-written file; the content reaches the
  // disk before the rename, so a crash cannot leave an empty file under the real name.
  std::string tmp = dir + "/." + name, dest = dir + "/" + name;
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return SystemError("open", tmp, errno);
  auto failed = [&](const char* op, int err) {
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    return SystemError(op, tmp, err);
  };
  std::size_t off = 0;
  while (off < text.size()) {
    ssize_t n = ::write(fd, text.data() + off, text.size() - off);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed("write", errno);
    off += std::size_t(n);
  }
  if (::fsync(fd) != 0) return failed("fsync", errno);
  int rc = ::close(fd);
  fd = -1;
  if (rc != 0) return failed("close", errno);
  if (::rename(tmp.c_str(), dest.c_str()) != 0) return failed("rename", errno);
  return {};
}

}  // namespace kestrel::updater
