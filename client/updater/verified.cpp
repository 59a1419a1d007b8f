// The client's check before it starts. Hashing a large client at every start would cost
// seconds, so the state of its file when it was last verified (size, times, inode) is kept in
// "versions/<V>/verified"; a client whose file still looks exactly like that is not hashed
// again, and one that changed in any way is checked against the kept list before it may start.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "client/updater/internal.hpp"
#include "shared/log/log.hpp"

namespace kestrel::updater {

namespace {

// stamp: the file's identity and state as one line (without the digest), "" when it is not a
// regular file of its own.
std::string stamp(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
#if defined(__APPLE__)
  const timespec m = st.st_mtimespec, c = st.st_ctimespec;
#else
  const timespec m = st.st_mtim, c = st.st_ctim;
#endif
  return Sprintf("%lld %lld.%09ld %lld.%09ld %llu %llu", static_cast<long long>(st.st_size),
                 static_cast<long long>(m.tv_sec), long(m.tv_nsec),
                 static_cast<long long>(c.tv_sec), long(c.tv_nsec),
                 static_cast<unsigned long long>(st.st_ino),
                 static_cast<unsigned long long>(st.st_dev));
}

std::string folderOf(const Updater& u, const std::string& version) {
  return u.Dir + "/versions/" + version;
}

}  // namespace

void Updater::recordVerified(const std::string& version, const std::string& digest) const {
  std::string now = stamp(clientPath(version));
  if (now.empty()) return;
  // Without the record the next start hashes the client once more: nothing worse.
  (void)WriteReplacing(folderOf(*this, version), "verified", now + " " + digest + "\n");
}

Error Updater::checkClient(const std::string& version) const {
  const std::string path = clientPath(version);
  const std::string now = stamp(path);
  if (now.empty())
    return Errorf("updater: the game's client %s isn't a file of its own", path.c_str());
  // Launch has just asked Installed, which checked this list: its verdict holds while the
  // list's bytes and the keys are the same.
  auto manifest = keptManifestSeen(version);
  auto record = ReadStateFile(folderOf(*this, version) + "/verified");
  if (record) {
    // "<stamp> <digest>": the file unchanged since it was verified against that digest (the
    // kept list's, when it can be read).
    std::string_view text = updates::TrimSpace(*record);
    auto space = text.rfind(' ');
    if (space != std::string_view::npos && text.substr(0, space) == now) {
      std::string_view digest = text.substr(space + 1);
      if (!manifest) return {};  // unchanged since it was verified: no list needed
      auto gets = files(*manifest);
      if (gets && gets->front().file.SHA256 == digest) return {};
    }
  }
  if (!manifest) {
    // A version from before lists were kept has neither list nor record: nothing to check it
    // against. Any other client that can't be checked does not start.
    struct stat st;
    const std::string folder = folderOf(*this, version);
    if (!record && ::lstat((folder + "/manifest.json").c_str(), &st) != 0 && errno == ENOENT)
      return {};
    return Errorf(
        "updater: the game's client changed since it was last checked, and it can't be "
        "checked now: %s",
        manifest.error().message().c_str());
  }
  auto gets = files(*manifest);
  if (!gets) return gets.error();
  const get& client = gets->front();
  auto started = std::chrono::steady_clock::now();
  // Hashing reads the file once; its state after tells whether it changed under the reading.
  bool whole = IntactFile(path, client.file);
  if (!whole)
    return Errorf(
        "updater: the game's client %s is damaged: it isn't the file listed (its size "
        "or SHA-256 differs); Repair downloads it again",
        path.c_str());
  log::Printf("updater: checked the game's client (%lld ms)",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - started)
                                         .count()));
  if (stamp(path) == now) recordVerified(version, client.file.SHA256);
  return {};
}

}  // namespace kestrel::updater
