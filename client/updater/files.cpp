// Small file-system helpers of the updater: system errors, folders, and state files that are
// replaced whole.
#include <fcntl.h>
#include <sys/file.h>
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

Error SyncFile(int fd, const std::string& path) {
#if defined(__APPLE__)
  if (::fcntl(fd, F_FULLFSYNC) == 0) return {};  // some file systems lack it: fsync then
#endif
  if (::fsync(fd) != 0) return SystemError("fsync", path, errno);
  return {};
}

Error SyncFolder(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return SystemError("open", path, errno);
  Error err = SyncFile(fd, path);
  ::close(fd);
  return err;
}

Result<std::string> ReadAll(const std::string& path, std::size_t limit) {
  // A link, or anything but a regular file, planted under a name of ours is not read: it would
  // lead outside the installation folder (or block, for a pipe).
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return Fail(SystemError("open", path, errno));
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(Errorf("read %s: not a regular file", path.c_str()));
  }
  auto out = ReadOpen(fd, path, limit);
  ::close(fd);
  return out;
}

Result<std::string> ReadOpen(int fd, const std::string& path, std::size_t limit) {
  std::string out;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(SystemError("read", path, errno));
    if (n == 0) return out;
    out.append(buf, std::size_t(n));
    if (out.size() > limit)
      return Fail(Errorf("read %s: more than %zu bytes", path.c_str(), limit));
  }
}

Error WriteReplacing(const std::string& dir, const std::string& name, const std::string& text) {
  // Readers see the old or the new content, never a half-written file; the content reaches the
  // disk before the rename, so a crash cannot leave an empty file under the real name. The
  // temporary name is unique, so two launchers writing the same file never share one. The
  // temporary is locked while it lives, so that RemoveIfUnheld leaves a live writer's alone.
  std::string tmp = dir + "/." + name + "-XXXXXX", dest = dir + "/" + name;
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return SystemError("open", tmp, errno);
  (void)::flock(fd, LOCK_EX | LOCK_NB);  // a new file: nobody else holds it
  auto failed = [&](const char* op, int err) {
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    return SystemError(op, tmp, err);
  };
  if (::fchmod(fd, 0644) != 0) return failed("chmod", errno);
  std::size_t off = 0;
  while (off < text.size()) {
    ssize_t n = ::write(fd, text.data() + off, text.size() - off);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed("write", errno);
    off += std::size_t(n);
  }
  if (Error err = SyncFile(fd, tmp)) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return err;
  }
  // Renamed while still open and locked: a cleaner never takes a temporary about to be renamed.
  if (::rename(tmp.c_str(), dest.c_str()) != 0) return failed("rename", errno);
  if (::close(fd) != 0) return SystemError("close", dest, errno);
  // The new name reaches the disk too: a power cut after this leaves the new content.
  return SyncFolder(dir);
}

Error WriteStateFile(const std::string& dir, const std::string& name, const std::string& text) {
  return WriteReplacing(dir, name, text);
}

Result<std::string> ReadStateFile(const std::string& path) {
  return ReadAll(path, MaxStateSize);
}

bool RemoveIfUnheld(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    // A link (or a name that is gone): the name itself goes, never what it points at.
    return errno == ELOOP && ::unlink(path.c_str()) == 0;
  }
  struct stat st;
  bool removed = false;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
    removed = ::unlink(path.c_str()) == 0;
  ::close(fd);  // releases the lock taken to test it
  return removed;
}

}  // namespace kestrel::updater
