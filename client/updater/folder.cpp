// The installation folder: which versions are installed, current and seen, and switching them.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "client/updater/internal.hpp"
#include "client/updater/platform.hpp"
#include "client/updater/updater.hpp"

namespace kestrel::updater {

namespace fs = std::filesystem;

const Error ErrOlder =
    Error::New("updater: the update list is older than the newest release this launcher knows of");

std::string Title(std::string_view kind) {
  return kind == "2.5d" ? "Kestrelmark 2.5D" : "Kestrelmark (2D)";
}

std::string DirName(std::string_view kind) {
  return kind == "2.5d" ? "Kestrelmark-2.5D" : "Kestrelmark";
}

std::vector<updates::Key> ReleaseKeys() {
  return updates::WithoutRevoked(updates::KeysFromText(buildinfo::TrustedKeysText),
                                 updates::KeysFromText(buildinfo::RevokedKeysText));
}

Result<std::string> ConfigDir() {
  return ConfigDirFor(buildinfo::ThisOS, std::getenv("HOME"), std::getenv("XDG_CONFIG_HOME"));
}

Result<Updater> Updater::New(std::string_view address, const Options& options) {
  auto config = ConfigDir();
  if (!config) return Fail(Wrap("updater: where to install", config.error()));
  Updater u;
  u.URL = address.empty() ? options.DefaultURL : std::string(address);
  u.Dir = *config + "/" + DirName(options.Kind);
  u.Keys = updates::WithoutRevoked(updates::KeysFromText(options.KeysText),
                                   updates::KeysFromText(options.RevokedText));
  u.Platform = options.Platform;
  u.Launcher = options.Launcher;
  u.Kind = options.Kind;
  u.Program = ProgramPath();
  u.keptLists = NewKeptLists();
  return u;
}

// readVersion: the file's content without surrounding white space, when it is a release version.
static std::string readVersion(const std::string& path) {
  // A version file is a line; anything much longer is not one.
  auto text = ReadStateFile(path);
  if (!text) return "";
  std::string v(updates::TrimSpace(*text));
  return updates::ValidVersion(v) ? v : "";
}

// regularFile: path names a regular file itself, not a link to one.
static bool regularFile(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Updater::ownFolder(const std::string& version) const {
  struct stat st;
  return ::lstat((Dir + "/versions/" + version).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Updater::clientPath(const std::string& version) const {
  std::string name = Platform.starts_with("windows-") ? "client.exe" : "client";
  return Dir + "/versions/" + version + "/" + name;
}

std::string Updater::packPath(const std::string& version) const {
  return Dir + "/versions/" + version + "/client.pck";
}

bool Updater::ready(const std::string& version) const {
  // A linked version folder or file leads outside the installation: never a version of ours.
  if (!ownFolder(version) || !regularFile(clientPath(version))) return false;
  if (Kind == "2.5d" && !regularFile(packPath(version))) return false;
  // With the list the version was installed from (its signature checked: an edited list says
  // nothing), each file must also have its listed size (a file cut short by a power cut is not
  // a game). No digests here: this runs every tick; Launch checks the client's. The list's
  // verdict is the one kept for it while it stays as it was.
  auto manifest = keptManifestSeen(version);
  if (!manifest) return true;
  auto gets = files(*manifest);
  if (!gets) return true;
  for (const get& g : *gets) {
    struct stat st;
    if (::lstat(g.dest.c_str(), &st) != 0 || st.st_size != g.file.Size) return false;
  }
  return true;
}

std::string Updater::CurrentServer() const {
  std::string v = currentVersion();
  if (v.empty()) return "";
  auto manifest = keptManifestSeen(v);
  return manifest ? manifest->Server : "";
}

std::string Updater::currentVersion() const {
  return readVersion(Dir + "/current");
}

std::string Updater::Installed() const {
  std::string v = currentVersion();
  return !v.empty() && ready(v) ? v : "";
}

std::string Updater::highest() const {
  return readVersion(Dir + "/highest");
}

std::string Updater::Floor() const {
  return floorOver(Installed());
}

std::string Updater::floorOver(const std::string& installed) const {
  std::string floor = installed;
  for (const std::string& candidate : {Launcher, highest()}) {
    if (updates::ValidVersion(candidate) && updates::Newer(candidate, floor)) floor = candidate;
  }
  return floor;
}

// Saw lives with the folder's lock (install.cpp): "highest" only moves under it.

Error Updater::setCurrent(const std::string& version) {
  return WriteReplacing(Dir, "current", version + "\n");
}

std::vector<std::string> Updater::Versions() const {
  std::vector<std::string> out;
  std::error_code ec;
  fs::directory_iterator it(Dir + "/versions", ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // A link to a folder is not a version folder of ours.
    std::error_code dir_ec;
    if (!it->is_directory(dir_ec) || dir_ec || it->is_symlink(dir_ec)) continue;
    if (updates::ValidVersion(name) && ready(name)) out.push_back(name);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const std::string& a, const std::string& b) { return updates::Newer(a, b); });
  return out;
}

// Rollback lives with the folder's lock (install.cpp).

void Updater::prune(const std::string& keep) {
  std::vector<std::string> versions = Versions();
  for (std::size_t i = 2; i < versions.size(); i++) {
    if (versions[i] == keep) continue;
    std::error_code ec;
    fs::remove_all(Dir + "/versions/" + versions[i], ec);
  }
}

}  // namespace kestrel::updater
