// The launcher's own newer versions. A release list may name a launcher newer than the running
// one; it is downloaded like a game file (resumed, retried, checked for size and SHA-256, flushed
// and renamed into place) into "launcher/<V>/", with the signed list that named it kept beside
// it, and then recorded in "launcher/newest". A starting launcher hands over to that version only
// when the file still matches the kept list and the list's signature checks with the starting
// launcher's own keys (FindLauncher); failing that, to an older installed launcher that passes
// those checks, the bridge after a change of release key. Everything read here is read without
// following links, and only from folders that are real folders inside the installation folder.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "client/updater/internal.hpp"
#include "shared/log/log.hpp"

namespace kestrel::updater {

namespace {

namespace fs = std::filesystem;

std::string launcherDir(const Updater& u) {
  return u.Dir + "/launcher";
}

// openFile opens a regular file for reading, never through a link and never waiting on a FIFO.
Result<int> openFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP) return Fail(Errorf("%s is a link", path.c_str()));
    return Fail(SystemError("open", path, errno));
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(Errorf("%s isn't a file", path.c_str()));
  }
  return fd;
}

// readFile: ReadAll, saying of a link or a non-file that it is one.
Result<std::string> readFile(const std::string& path, std::size_t limit) {
  auto fd = openFile(path);
  if (!fd) return Fail(fd.error());
  auto out = ReadOpen(*fd, path, limit);
  ::close(*fd);
  return out;
}

// checkOpen: the open file holds exactly the listed file (its size first, then its digest).
Error checkOpen(int fd, const updates::File& file, const std::string& version) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || st.st_size != file.Size)
    return Errorf("updater: launcher %s is %lld bytes, not the %lld listed", version.c_str(),
                  static_cast<long long>(st.st_size), static_cast<long long>(file.Size));
  updates::Sha256 sha;
  std::vector<char> buf(1 << 20);
  for (off_t at = 0; at < file.Size;) {
    ssize_t got =
        ::pread(fd, buf.data(), std::size_t(std::min<off_t>(file.Size - at, buf.size())), at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return Errorf("updater: launcher %s can't be read", version.c_str());
    sha.Write(buf.data(), std::size_t(got));
    at += got;
  }
  if (sha.HexSum() != file.SHA256)
    return Errorf("updater: launcher %s isn't the file listed (its SHA-256 differs)",
                  version.c_str());
  return {};
}

// realFolder: none when path is a folder itself (not a link to one), else why not.
Error realFolder(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return SystemError("lstat", path, errno);
  if (S_ISLNK(st.st_mode)) return Errorf("%s is a link", path.c_str());
  if (!S_ISDIR(st.st_mode)) return Errorf("%s isn't a folder", path.c_str());
  return {};
}

// The lock of launcher installs, taken without waiting.
class InstallLock {
 public:
  ~InstallLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  Error take(const std::string& dir) {
    std::string path = dir + "/install.lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ < 0) return SystemError("open", path, errno);
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return {};
    return errno == EWOULDBLOCK ? Error::New("updater: another launcher is installing a launcher")
                                : SystemError("lock", path, errno);
  }

 private:
  int fd_ = -1;
};

// installedLaunchers: the version folders under launcher/ that are real folders holding the
// program as a regular file, newest first.
std::vector<std::string> installedLaunchers(const Updater& u) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(launcherDir(u), ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!updates::ValidVersion(name) || realFolder(it->path().string())) continue;
    struct stat st;
    if (::lstat(u.launcherPath(name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) out.push_back(name);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const std::string& a, const std::string& b) { return updates::Newer(a, b); });
  return out;
}

// The list kept beside launcher version, its signature checked with keys, and its entry for
// platform.
Result<updates::File> keptEntry(const Updater& u, const std::string& version) {
  std::string folder = launcherDir(u) + "/" + version;
  std::string what = "updater: the list kept for launcher " + version;
  auto list = readFile(folder + "/manifest.json", MaxListSize);
  if (!list) return Fail(Wrap(what, list.error()));
  auto signature = readFile(folder + "/manifest.json.sig", MaxSignatureSize);
  if (!signature) return Fail(Wrap(what, signature.error()));
  auto manifest = updates::Verify(*list, *signature, u.Keys);
  if (!manifest) return Fail(Wrap(what, manifest.error()));
  if (!manifest->Launcher || manifest->Launcher->Version != version)
    return Fail(Errorf("%s doesn't list it", what.c_str()));
  auto it = manifest->Launcher->Files.find(u.Platform);
  if (it == manifest->Launcher->Files.end())
    return Fail(Errorf("%s has no launcher for %s", what.c_str(), u.Platform.c_str()));
  return it->second;
}

}  // namespace

std::string Updater::launcherPath(const std::string& version) const {
  std::string name =
      Platform.starts_with("windows-") ? "kestrelmark-launcher.exe" : "kestrelmark-launcher";
  return launcherDir(*this) + "/" + version + "/" + name;
}

std::string Updater::NewestLauncher() const {
  auto text = readFile(launcherDir(*this) + "/newest", 4096);
  if (!text) return "";
  std::string v(updates::TrimSpace(*text));
  return updates::ValidVersion(v) ? v : "";
}

bool Updater::LauncherBad(const std::string& version) const {
  auto text = readFile(launcherDir(*this) + "/bad", 1 << 16);
  if (!text) return false;
  std::string_view rest = *text;
  while (!rest.empty()) {
    auto end = rest.find('\n');
    if (updates::TrimSpace(rest.substr(0, end)) == version) return true;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

Error Updater::MarkLauncherBad(const std::string& version) {
  if (LauncherBad(version)) return {};
  std::string dir = launcherDir(*this);
  if (Error err = MakeDirs(dir)) return err;
  auto text = readFile(dir + "/bad", 1 << 16);
  std::string marks = text ? *text : "";
  if (!marks.empty() && marks.back() != '\n') marks += "\n";
  return WriteReplacing(dir, "bad", marks + version + "\n");
}

int Updater::LauncherFailed(const std::string& version) {
  std::string dir = launcherDir(*this);
  int count = 1;
  if (auto text = readFile(dir + "/failures", 4096)) {
    std::string_view t = updates::TrimSpace(*text);
    auto space = t.find(' ');
    if (space != std::string_view::npos && t.substr(0, space) == version) {
      int before = std::atoi(std::string(t.substr(space + 1)).c_str());
      if (before > 0 && before < 1000) count = before + 1;
    }
  }
  if (!MakeDirs(dir))
    (void)WriteReplacing(dir, "failures", Sprintf("%s %d\n", version.c_str(), count));
  return count;
}

void Updater::LauncherStarted(const std::string& version) {
  std::string path = launcherDir(*this) + "/failures";
  auto text = readFile(path, 4096);
  if (text && updates::TrimSpace(*text).starts_with(version + " ")) ::unlink(path.c_str());
}

namespace {

// runnable: launcher v may run (it is not marked bad, lies in a real folder, and its file matches
// the kept list, whose signature checks with u's keys): the file, open.
Result<Updater::HandOff> runnable(const Updater& u, const std::string& v) {
  const std::string dir = launcherDir(u);
  if (u.LauncherBad(v)) return Fail(Errorf("updater: launcher %s is marked bad", v.c_str()));
  for (const std::string& folder : {dir, dir + "/" + v}) {
    if (Error err = realFolder(folder))
      return Fail(Wrap("updater: launcher " + v + "'s folder", err));
  }
  auto entry = keptEntry(u, v);
  if (!entry) return Fail(entry.error());
  std::string path = u.launcherPath(v);
  auto fd = openFile(path);
  if (!fd) return Fail(Wrap("updater: launcher " + v, fd.error()));
  if (Error err = checkOpen(*fd, *entry, v)) {
    ::close(*fd);
    return Fail(err);
  }
  return Updater::HandOff{v, path, *fd, ""};
}

// fromRunning: the launcher's file to get, with the running launcher's file as the older file a
// patch starts from when the list has a patch from it (known by its SHA-256, read now: the
// rebuilt file is checked against the listed digest all the same).
get fromRunning(const Updater& u, const updates::File& file, const std::string& dest) {
  get g{file, dest};
  if (u.Program.empty() || file.Patches.empty()) return g;
  std::string digest = FileDigest(u.Program, updates::MaxFileSize);
  if (digest.empty() || !file.Patches.contains(digest)) return g;
  g.olderPath = u.Program;
  g.olderSHA256 = digest;
  g.olderName = "the running launcher's file";
  return g;
}

}  // namespace

Result<Updater::HandOff> Updater::FindLauncher(const std::vector<std::string>& visited) const {
  std::string dir = launcherDir(*this);
  auto record = readFile(dir + "/newest", 4096);
  if (!record) {
    struct stat st;
    if (::lstat((dir + "/newest").c_str(), &st) != 0 && errno == ENOENT) return HandOff{};
    return Fail(Wrap("updater: the launcher record", record.error()));
  }
  std::string v(updates::TrimSpace(*record));
  if (v.empty()) return HandOff{};
  if (!updates::ValidVersion(v)) {
    if (v.find('/') != std::string::npos || v.find("..") != std::string::npos)
      return Fail(Errorf("updater: the launcher record names %s, outside the installation folder",
                         Quote(v).c_str()));
    return Fail(Errorf("updater: the launcher record %s isn't a version", Quote(v).c_str()));
  }
  if (Launcher.empty())
    return Fail(Errorf("updater: a development build doesn't hand over (launcher %s is installed)",
                       v.c_str()));
  // A launcher may start only one newer than itself and than every launcher this start went
  // through, and never one it went through: the hand-overs of a start cannot loop.
  auto eligible = [&](const std::string& c) -> Error {
    if (std::find(visited.begin(), visited.end(), c) != visited.end())
      return Errorf("updater: launcher %s ran already in this start", c.c_str());
    if (!updates::Newer(c, Launcher))
      return Errorf("updater: launcher %s isn't newer than this one (%s)", c.c_str(),
                    Launcher.c_str());
    for (const std::string& seen : visited) {
      if (!updates::Newer(c, seen))
        return Errorf("updater: launcher %s isn't newer than launcher %s, which ran in this start",
                      c.c_str(), seen.c_str());
    }
    return {};
  };
  if (Error err = eligible(v)) return Fail(err);
  auto newest = runnable(*this, v);
  if (newest) return newest;
  for (const std::string& other : installedLaunchers(*this)) {
    if (other == v || updates::Newer(other, v) || eligible(other)) continue;
    if (auto found = runnable(*this, other)) {
      found->passedOver = newest.error().message();
      return found;
    }
  }
  return Fail(newest.error());
}

void Updater::pruneLaunchers(const std::string& keep) {
  std::vector<std::string> installed = installedLaunchers(*this);
  if (installed.size() > 2) installed.resize(2);
  installed.insert(installed.end(), KeepLaunchers.begin(), KeepLaunchers.end());
  std::error_code ec;
  for (fs::directory_iterator it(launcherDir(*this), ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!updates::ValidVersion(name) || name == keep ||
        std::find(installed.begin(), installed.end(), name) != installed.end())
      continue;
    // A link is removed itself, never what it points at.
    std::error_code rm;
    fs::remove_all(it->path(), rm);
  }
}

Result<bool> Updater::InstallLauncher(const Context& ctx, const updates::Manifest& manifest,
                                      const Progress& progress) {
  if (!manifest.Launcher) return false;
  const std::string& v = manifest.Launcher->Version;
  if (Launcher.empty() || !updates::Newer(v, Launcher)) return false;
  auto listed = manifest.Launcher->Files.find(Platform);
  if (listed == manifest.Launcher->Files.end()) {
    log::Printf("updater: launcher %s isn't listed for %s", v.c_str(), Platform.c_str());
    return false;
  }
  if (LauncherBad(v)) {
    log::Printf("updater: launcher %s is marked bad; not installed", v.c_str());
    return false;
  }
  // A launcher's version is a floor for the game's: one newer than the release that lists it
  // would refuse that very release.
  if (updates::Newer(v, manifest.Version)) {
    log::Printf("updater: launcher %s is newer than its release %s; not installed", v.c_str(),
                manifest.Version.c_str());
    return false;
  }
  std::string newest = NewestLauncher();
  if (updates::Newer(newest, v)) return false;
  const updates::File& file = listed->second;
  const std::string dir = launcherDir(*this), folder = dir + "/" + v, dest = launcherPath(v);
  if (newest == v) {
    auto fd = openFile(dest);
    bool whole = fd && !checkOpen(*fd, file, v);
    if (fd) ::close(*fd);
    if (whole) return false;
  }
  // The version and the path become folder names and an address: only a checked list counts,
  // and it is the one kept beside the program, so it must be the list Check verified.
  if (Error err = manifest.Check()) return Fail(err);
  if (checked.version != manifest.Version)
    return Fail(Errorf("updater: the list of release %s wasn't checked", manifest.Version.c_str()));
  auto address = base();
  if (!address) return Fail(address.error());
  if (Error err = MakeDirs(folder)) return Fail(err);
  for (const std::string& f : {dir, folder}) {
    if (Error err = realFolder(f)) return Fail(Wrap("updater: launcher " + v + "'s folder", err));
  }
  InstallLock lock;
  if (Error err = lock.take(dir)) {
    log::Printf("%s; leaving launcher %s to it", err.message().c_str(), v.c_str());
    return false;
  }
  // The ways of a game file, cheapest first: a patch from the running launcher's file, the
  // compressed copy, the program itself; each failing way gives way to the next. From the
  // list's mirrors when it names any.
  const get g = fromRunning(*this, file, dest);
  Tally tally{.total = PlannedBytes(g), .whole = file.Size};
  if (Error err = GetFile(*this, ctx, sources(manifest, *address), g, progress, tally))
    return Fail(err);
  if (Error err = keepList(folder)) return Fail(err);
  if (limits.sync) {
    if (Error err = SyncFolder(folder)) return Fail(err);
    if (Error err = SyncFolder(dir)) return Fail(err);
  }
  if (Error err = WriteReplacing(dir, "newest", v + "\n")) return Fail(err);
  if (limits.sync) (void)SyncFolder(dir);
  pruneLaunchers(v);
  log::Printf("updater: installed launcher %s", v.c_str());
  return true;
}

Result<std::pair<std::string, std::string>> Updater::RollbackLauncher() {
  const std::string dir = launcherDir(*this);
  std::string v = NewestLauncher();
  if (v.empty())
    return Fail(Error::New("updater: there's no newer launcher installed to go back from"));
  InstallLock lock;
  if (Error err = lock.take(dir)) return Fail(err);
  // Marked bad first: whatever happens next, it never runs or installs again.
  if (Error err = MarkLauncherBad(v)) return Fail(err);
  std::string next;
  for (const std::string& other : installedLaunchers(*this)) {
    if (other != v && !LauncherBad(other) && updates::Newer(v, other)) {
      next = other;
      break;
    }
  }
  if (!next.empty()) {
    if (Error err = WriteReplacing(dir, "newest", next + "\n")) return Fail(err);
  } else if (::unlink((dir + "/newest").c_str()) != 0 && errno != ENOENT) {
    return Fail(SystemError("remove", dir + "/newest", errno));
  }
  LauncherStarted(v);
  std::error_code ec;
  fs::remove_all(dir + "/" + v, ec);
  if (ec) log::Printf("updater: remove launcher %s: %s", v.c_str(), ec.message().c_str());
  return std::pair{v, next};
}

}  // namespace kestrel::updater
