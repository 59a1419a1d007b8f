// The installation's id and its place in a staged rollout. The id is random, made on first use
// and kept in the installation folder; the bucket is a digest of the id and the release version,
// so it is the same on every run and independent from release to release.
#include <openssl/rand.h>

#include <cstdio>

#include "client/updater/internal.hpp"
#include "shared/log/log.hpp"

namespace kestrel::updater {

namespace {

constexpr const char* kIdFile = "installation-id";

// The first eight bytes of a SHA-256 digest, as a number.
std::uint64_t digestNumber(std::string_view text) {
  std::string hex = updates::Sha256Hex(text);
  std::uint64_t n = 0;
  for (int i = 0; i < 16; ++i) {
    char c = hex[std::size_t(i)];
    n = n * 16 + std::uint64_t(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  return n;
}

bool validID(std::string_view id) {
  return id.size() == 32 && updates::ValidDigest(std::string(id) + std::string(32, '0'));
}

}  // namespace

int RolloutBucket(std::string_view id, std::string_view version) {
  std::string text = "rollout\n" + std::string(id) + "\n" + std::string(version);
  return int(digestNumber(text) % 100);
}

std::size_t MirrorStart(std::string_view id, std::size_t count) {
  if (count == 0) return 0;
  return std::size_t(digestNumber("mirror\n" + std::string(id)) % count);
}

std::string Updater::KnownInstallationID() const {
  auto text = ReadStateFile(Dir + "/" + kIdFile);
  if (!text) return "";
  std::string id(updates::TrimSpace(*text));
  return validID(id) ? id : "";
}

Result<std::string> Updater::InstallationID() {
  if (std::string id = KnownInstallationID(); !id.empty()) return id;
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1)
    return Fail(Error::New("updater: no random bytes for the installation id"));
  std::string id;
  for (unsigned char b : bytes) id += Sprintf("%02x", b);
  if (Error err = MakeDirs(Dir)) return Fail(err);
  // Two launchers starting at once may both make one; the rename keeps exactly one of them, and
  // reading it back makes both use that one.
  if (Error err = WriteReplacing(Dir, kIdFile, id + "\n")) return Fail(err);
  std::string kept = KnownInstallationID();
  if (kept.empty()) return Fail(Errorf("updater: %s/%s can't be read back", Dir.c_str(), kIdFile));
  log::Printf("updater: this installation's id is new: %s", kept.c_str());
  return kept;
}

namespace {

// Where an installation stands in a release's rollout.
struct Standing {
  bool held = false;  // not in it yet
  int bucket = -1;    // its bucket; -1 when not rolling out, a first install, or no id
  Error noID;         // why there is no id, when that is why
};

Standing standing(Updater& u, const updates::Manifest& manifest, const std::string& installed) {
  if (!manifest.Rollout || *manifest.Rollout >= 100) return {};
  // A first install is never held back: there is nothing to play meanwhile.
  if (installed.empty()) return {};
  auto id = u.InstallationID();
  // Without an id there is no stable bucket; updating is the safe side.
  if (!id) return {.noID = id.error()};
  int bucket = RolloutBucket(*id, manifest.Version);
  return {.held = bucket >= *manifest.Rollout, .bucket = bucket};
}

}  // namespace

bool Updater::HeldBack(const updates::Manifest& manifest) {
  return standing(*this, manifest, Installed()).held;
}

bool Updater::heldBack(const updates::Manifest& manifest, const std::string& installed) {
  Standing s = standing(*this, manifest, installed);
  if (s.noID) {
    log::Printf("updater: no installation id (%s); not holding release %s back",
                s.noID.message().c_str(), manifest.Version.c_str());
  } else if (s.held) {
    log::Printf("updater: release %s is rolling out to %d %%; this installation is not in it yet",
                manifest.Version.c_str(), *manifest.Rollout);
  } else if (s.bucket >= 0) {
    log::Printf(
        "updater: release %s is rolling out to %d %%; this installation (bucket %d) is in it",
        manifest.Version.c_str(), *manifest.Rollout, s.bucket);
  }
  return s.held;
}

}  // namespace kestrel::updater
