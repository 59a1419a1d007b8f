// Fetching and verifying the release list.
#include <chrono>

#include "client/updater/internal.hpp"
#include "shared/log/log.hpp"

namespace kestrel::updater {

namespace {

// Keeps at most limit bytes; one more than that ends the read.
class MemorySink : public BodySink {
 public:
  explicit MemorySink(std::size_t limit) : limit_(limit) {}
  bool write(const char* data, std::size_t n) override {
    std::size_t room = limit_ - bytes.size();
    bytes.append(data, std::min(n, room));
    return bytes.size() < limit_;
  }
  std::string bytes;

 private:
  std::size_t limit_;
};

}  // namespace

Result<std::string> Updater::base() const {
  std::string address = URL;
  if (address.empty() || address.back() != '/') address += "/";
  if (address.starts_with("https://")) return address;
  if (address.starts_with("http://") && updates::IsLocal(address)) return address;
  return Fail(Errorf("updater: %s isn't https", address.c_str()));
}

namespace {

// How a fetch failed: whether trying again may mend it, and the wait the server asked for.
struct FetchFailure {
  bool transient = false;
  std::string retryAfter;
};

Result<std::string> fetchOnce(const Updater& u, const Context& ctx, const std::string& address,
                              std::size_t limit, FetchFailure& why) {
  MemorySink sink(limit + 1);
  Exchange ex = Transfer(ctx, u.HTTP, address, sink);
  why.transient = ex.transient;
  why.retryAfter = ex.retryAfter;
  if (ex.parse) return Fail(ex.parse);
  if (ex.send) return Fail(Wrap("updater", ex.send));
  if (ex.status != 200) {
    // A busy or failing server (429, 5xx) may answer the next time, as for files.
    why.transient = ex.status == 429 || ex.status >= 500;
    return Fail(Errorf("updater: %s: %s", address.c_str(), ex.statusLine.c_str()));
  }
  if (ex.stream) return Fail(Wrap("updater", ex.stream));
  if (sink.bytes.size() > limit) return Fail(Errorf("updater: %s is too big", address.c_str()));
  return std::move(sink.bytes);
}

}  // namespace

Result<std::string> Updater::fetch(const Context& ctx, const std::string& address,
                                   std::size_t limit) const {
  FetchFailure ignored;
  return fetchOnce(*this, ctx, address, limit, ignored);
}

Result<updates::Manifest> Updater::checkList(const Context& ctx) {
  auto address = base();
  if (!address) return Fail(address.error());
  auto start = std::chrono::steady_clock::now();
  const int retries = int(limits.retryWaits.size());
  for (int n = 0;; n++) {
    // Each attempt has the whole time limit: a wait the server asked for is not taken from it.
    Context limited = ctx.WithTimeout(limits.check);
    FetchFailure why;
    auto list = fetchOnce(*this, limited, *address + "manifest.json", MaxListSize, why);
    Result<std::string> signature = Fail(Error());
    if (list)
      signature = fetchOnce(*this, limited, *address + "manifest.json.sig", MaxSignatureSize, why);
    if (list && signature) {
      auto manifest = updates::Verify(*list, *signature, Keys);
      if (!manifest) return Fail(manifest.error());
      // An expired list is refused whichever attempt fetched it: retrying would not mend it.
      if (Error err = fresh(*manifest)) return Fail(err);
      checked = {manifest->Version, std::move(*list), std::move(*signature)};
      log::Printf("updater: list checked: version %s (%lld ms)", manifest->Version.c_str(),
                  static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now() - start)
                                             .count()));
      return manifest;
    }
    Error err = list ? signature.error() : list.error();
    if (!why.transient || n >= retries || ctx.Done()) {
      if (why.transient && n > 0)
        log::Printf("updater: the list: giving up after %d retries: %s", n, err.message().c_str());
      return Fail(err);
    }
    const std::chrono::milliseconds wait = RetryWait(limits, n, why.retryAfter);
    log::Printf("updater: the list: retry %d of %d in %.1f s: %s", n + 1, retries,
                double(wait.count()) / 1000, err.message().c_str());
    if (!SleepFor(ctx, wait)) return Fail(err);
  }
}

// The list's version is recorded as seen ("highest") by Update, under the folder's lock, once
// this launcher goes on to install it: a launcher that only checked never raises the floor under
// another that is installing the release it was offered (a staged rollout serves both).
Result<updates::Manifest> Updater::Check(const Context& ctx) {
  tidy();
  std::string installed = Installed();
  auto manifest = checkList(ctx);
  if (manifest) checked.installed = std::move(installed);
  return manifest;
}

}  // namespace kestrel::updater
