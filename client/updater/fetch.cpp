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

Result<std::string> Updater::fetch(const Context& ctx, const std::string& address,
                                   std::size_t limit) const {
  MemorySink sink(limit + 1);
  Exchange ex = Transfer(ctx, HTTP, address, sink);
  if (ex.parse) return Fail(ex.parse);
  if (ex.send) return Fail(Wrap("updater", ex.send));
  if (ex.status != 200)
    return Fail(Errorf("updater: %s: %s", address.c_str(), ex.statusLine.c_str()));
  if (ex.stream) return Fail(Wrap("updater", ex.stream));
  if (sink.bytes.size() > limit) return Fail(Errorf("updater: %s is too big", address.c_str()));
  return std::move(sink.bytes);
}

Result<updates::Manifest> Updater::Check(const Context& ctx) {
  auto address = base();
  if (!address) return Fail(address.error());
  auto start = std::chrono::steady_clock::now();
  Context limited = ctx.WithTimeout(limits.check);
  auto list = fetch(limited, *address + "manifest.json", MaxListSize);
  if (!list) return Fail(list.error());
  auto signature = fetch(limited, *address + "manifest.json.sig", MaxSignatureSize);
  if (!signature) return Fail(signature.error());
  auto manifest = updates::Verify(*list, *signature, Keys);
  if (!manifest) return Fail(manifest.error());
  if (Error err = fresh(*manifest)) return Fail(err);
  saw(manifest->Version);
  checked = {manifest->Version, std::move(*list), std::move(*signature)};
  log::Printf("updater: list checked: version %s (%lld ms)", manifest->Version.c_str(),
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - start)
                                         .count()));
  return manifest;
}

}  // namespace kestrel::updater
