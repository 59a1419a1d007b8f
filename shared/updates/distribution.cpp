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

// The form two mirrors are compared in: scheme and host in lower case, a final "/".
std::string Canonical(std::string_view mirror) {
  std::string base = MirrorBase(mirror);
  std::size_t start = base.find("://");
  std::size_t end = base.find('/', start == std::string::npos ? 0 : start + 3);
  return Lower(base.substr(0, end)) + base.substr(end);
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
