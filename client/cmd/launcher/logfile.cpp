#include "client/cmd/launcher/logfile.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "client/launcher/folders.hpp"
#include "shared/errors/escape.hpp"
#include "shared/log/log.hpp"

namespace kestrel::cmd {

namespace {

// A link planted in the log's place is removed, never written through: the file it points at
// is the player's.
int openAppending(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0 && errno == ELOOP && ::unlink(path.c_str()) == 0)
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0666);
  return fd;
}

}  // namespace

std::FILE* OpenLogFile(const std::string& dir, std::int64_t limit) {
  if (launcher::MakeFolders(dir)) return nullptr;
  const std::string path = launcher::JoinPath(dir, "launcher.log");
  int fd = openAppending(path);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_size >= limit) {
    // Two launchers may find it full at once: the lock makes one of them move it, and the other
    // then sees that the name no longer leads to the file it opened.
    ::flock(fd, LOCK_EX);
    struct stat named;
    if (::stat(path.c_str(), &named) == 0 && named.st_ino == st.st_ino && named.st_dev == st.st_dev)
      (void)::rename(path.c_str(), (path + ".1").c_str());
    ::close(fd);
    fd = openAppending(path);
    if (fd < 0) return nullptr;
  }
  std::FILE* f = ::fdopen(fd, "a");
  if (!f) ::close(fd);
  return f;
}

void LogToFileOnly(std::FILE* file, std::string_view message) {
  if (!file) return;
  std::string line = log::Prefix();
  if (message.ends_with('\n')) message.remove_suffix(1);
  AppendEscaped(line, message);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), file);
  std::fflush(file);
}

}  // namespace kestrel::cmd
