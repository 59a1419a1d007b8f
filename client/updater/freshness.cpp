// Fresh lists: a list past its expiry by the local clock is refused, and once an installation
// has accepted a list that expires, a list without an expiry is refused too (so replaying an
// older style of list cannot bring back the list that never expires). The record of that lives
// in the installation folder.
#include <sys/stat.h>

#include "client/updater/internal.hpp"
#include "shared/log/log.hpp"

namespace kestrel::updater {

namespace {
constexpr const char* kExpiryFile = "list-expires";
}  // namespace

const Error ErrNoExpiry = Error::New(
    "updater: the release list has no expiry, but this installation has accepted lists that "
    "expire");

updates::Time Updater::now() const {
  if (Clock) return Clock();
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

std::optional<updates::Time> Updater::ListExpiry() const {
  auto text = ReadStateFile(Dir + "/" + kExpiryFile);
  if (!text) return std::nullopt;
  auto t = updates::ParseTime(updates::TrimSpace(*text));
  if (!t) return std::nullopt;
  return *t;
}

Error Updater::fresh(const updates::Manifest& manifest) {
  if (Error err = updates::CheckFresh(manifest, now())) return err;
  if (!manifest.Expires) {
    // Whatever the record holds (even something unreadable), it says a list expired here once.
    struct stat st;
    if (::lstat((Dir + "/" + kExpiryFile).c_str(), &st) == 0) return ErrNoExpiry;
    return {};
  }
  if (Error err = MakeDirs(Dir)) return err;
  // A list that expires is only accepted once that is on record: otherwise a lost record would
  // let the next list drop its expiry.
  return WriteReplacing(Dir, kExpiryFile, updates::FormatTime(*manifest.Expires) + "\n");
}

}  // namespace kestrel::updater
