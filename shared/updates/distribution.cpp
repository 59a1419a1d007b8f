// The list members that spread a release over the internet: the mirrors its files come from and
// the expiry that keeps an old list from being served for ever.
#include <algorithm>
#include <cctype>
#include <set>

#include "shared/updates/updates.hpp"

namespace kestrel::updates {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The authority of "scheme://authority/path": what lies between "//" and the next "/".
std::string_view Authority(std::string_view address) {
  auto start = address.find("://");
  if (start == std::string_view::npos) return {};
  std::string_view rest = address.substr(start + 3);
  return rest.substr(0, rest.find('/'));
}

// withoutDefaultPort: the authority ("host" or "host:port", the host possibly "[v6]") without
// a port that only says the scheme's own: none given (a bare ":"), or the default one, however
// many zeros lead it. Another port keeps its number, without leading zeros.
std::string withoutDefaultPort(std::string_view scheme, std::string_view authority) {
  std::size_t colon = authority.rfind(':');
  // The colons of an IPv6 address lie inside its brackets.
  if (colon == std::string_view::npos || authority.find(']', colon) != std::string_view::npos)
    return std::string(authority);
  std::string_view port = authority.substr(colon + 1);
  if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::string(authority);  // not a port: compared as written
  port.remove_prefix(std::min(port.find_first_not_of('0'), port.size()));
  std::string_view host = authority.substr(0, colon);
  const std::string_view standard = scheme == "https" ? "443" : scheme == "http" ? "80" : "";
  if (port.empty() && colon + 1 < authority.size()) port = "0";  // ":000" is port 0
  if (port.empty() || port == standard) return std::string(host);
  return std::string(host) + ":" + std::string(port);
}

// The form two mirrors are compared in: scheme and host in lower case, the scheme's default
// port left out, a final "/". "https://A.test:443/f" and "https://a.test/f/" are one mirror.
std::string Canonical(std::string_view mirror) {
  std::string base = MirrorBase(mirror);
  std::size_t start = base.find("://");
  if (start == std::string::npos) return base;
  std::size_t end = base.find('/', start + 3);
  const std::string scheme = Lower(base.substr(0, start));
  const std::string authority = Lower(base.substr(start + 3, end - (start + 3)));
  return scheme + "://" + withoutDefaultPort(scheme, authority) + base.substr(end);
}

}  // namespace

std::string MirrorBase(std::string_view mirror) {
  std::string base(mirror);
  if (base.empty() || base.back() != '/') base += '/';
  return base;
}

Error CheckMirrors(const std::vector<std::string>& mirrors) {
  if (mirrors.size() > MaxMirrors) {
    return Errorf("updates: %zu mirrors; at most %zu", mirrors.size(), MaxMirrors);
  }
  std::set<std::string> seen;
  for (const std::string& m : mirrors) {
    const std::string q = Quote(m);
    if (!m.starts_with("https://") && !(m.starts_with("http://") && IsLocal(m))) {
      // IsLocal refuses user information too, so check it first for the clearer message.
      if (Authority(m).find('@') != std::string_view::npos)
        return Errorf("updates: mirror %s carries user information", q.c_str());
      return Errorf("updates: mirror %s must be https", q.c_str());
    }
    std::string_view authority = Authority(m);
    if (authority.find('@') != std::string_view::npos)
      return Errorf("updates: mirror %s carries user information", q.c_str());
    if (authority.empty() || authority.starts_with(":"))
      return Errorf("updates: mirror %s has no host", q.c_str());
    if (m.find_first_of("?#") != std::string::npos)
      return Errorf("updates: mirror %s has a query or fragment", q.c_str());
    if (std::any_of(m.begin(), m.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; }))
      return Errorf("updates: mirror %s has a space or control character", q.c_str());
    if (!seen.insert(Canonical(m)).second)
      return Errorf("updates: mirror %s is listed twice", q.c_str());
  }
  return {};
}

Error CheckFresh(const Manifest& m, Time now) {
  if (m.Expires && now >= *m.Expires) {
    return Errorf("updates: the release list expired on %s", FormatTime(*m.Expires).c_str());
  }
  return {};
}

}  // namespace kestrel::updates
