// The signed list kept beside each installed version, read and checked whenever it decides
// something. The window's readiness check asks once a second: it reads the two small files
// each time, but checks the signature and reads the list only when their bytes (or the keys)
// differ from the last time. The bytes themselves are the key, not the files' stamps: two
// writes within one tick of the clock that file times come from leave the same stamps.
#include <map>
#include <mutex>

#include "client/updater/internal.hpp"

namespace kestrel::updater {

struct KeptLists {
  struct Entry {
    std::string list, signature;     // the bytes checked
    std::vector<updates::Key> keys;  // the keys they were checked with
    Result<updates::Manifest> verdict;
  };
  std::mutex mu;
  std::map<std::string, Entry> byFolder;  // by the version folder's path
};

std::shared_ptr<KeptLists> NewKeptLists() {
  return std::make_shared<KeptLists>();
}

namespace {

// The kept list and signature of a version, read; an error that names what failed.
struct Read {
  std::string list, signature;
  Error err;
};

Read readKept(const Updater& u, const std::string& version, const std::string& what) {
  const std::string folder = u.Dir + "/versions/" + version;
  if (!u.ownFolder(version))
    return {.err = Errorf("%s: %s isn't a folder of the installation's own", what.c_str(),
                          folder.c_str())};
  auto list = ReadAll(folder + "/manifest.json", MaxListSize);
  if (!list) return {.err = Wrap(what, list.error())};
  auto signature = ReadAll(folder + "/manifest.json.sig", MaxSignatureSize);
  if (!signature) return {.err = Wrap(what, signature.error())};
  return {std::move(*list), std::move(*signature), {}};
}

Result<updates::Manifest> verdict(const Updater& u, const Read& read, const std::string& version,
                                  const std::string& what) {
  auto manifest = updates::Verify(read.list, read.signature, u.Keys);
  if (!manifest) return Fail(Wrap(what, manifest.error()));
  if (manifest->Version != version)
    return Fail(Errorf("%s is for %s", what.c_str(), manifest->Version.c_str()));
  return manifest;
}

}  // namespace

Result<updates::Manifest> Updater::keptManifest(const std::string& version) const {
  const std::string what = "updater: the release list kept for " + version;
  Read read = readKept(*this, version, what);
  if (read.err) return Fail(read.err);
  return verdict(*this, read, version, what);
}

Result<updates::Manifest> Updater::keptManifestSeen(const std::string& version) const {
  if (!keptLists) return keptManifest(version);
  const std::string what = "updater: the release list kept for " + version;
  Read read = readKept(*this, version, what);
  if (read.err) return Fail(read.err);
  const std::string folder = Dir + "/versions/" + version;
  {
    std::lock_guard lock(keptLists->mu);
    auto it = keptLists->byFolder.find(folder);
    if (it != keptLists->byFolder.end() && it->second.list == read.list &&
        it->second.signature == read.signature && it->second.keys == Keys)
      return it->second.verdict;
  }
  Result<updates::Manifest> checked = verdict(*this, read, version, what);
  std::lock_guard lock(keptLists->mu);
  keptLists->byFolder.insert_or_assign(
      folder, KeptLists::Entry{std::move(read.list), std::move(read.signature), Keys, checked});
  return checked;
}

}  // namespace kestrel::updater
