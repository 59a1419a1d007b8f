// IsLocal: a small URL reader (RFC 3986 shape: scheme, "//" authority, path, query, fragment)
// and strict IP literal parsing. Only as much of a URL is read as decides the answer, but an
// address that is not a well-formed URL is never local.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "shared/updates/updates.hpp"

namespace kestrel::updates {

namespace {

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int HexVal(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Percent escapes must be "%" and two hexadecimal digits (unescape in path/fragment mode).
bool ValidEscapes(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') continue;
    if (i + 2 >= s.size() || !IsHex(s[i + 1]) || !IsHex(s[i + 2])) return false;
    i += 2;
  }
  return true;
}

// ValidOptionalPort: "" or ":" followed by digits only.
bool ValidOptionalPort(std::string_view port) {
  if (port.empty()) return true;
  if (port[0] != ':') return false;
  for (char c : port.substr(1)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// True for the ASCII bytes that may not appear in a host unescaped.
bool HostByteForbidden(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return false;
  switch (c) {
    case '-':
    case '_':
    case '.':
    case '~':
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
    case ':':
    case '[':
    case ']':
    case '<':
    case '>':
    case '"':
      return false;
    default:
      return true;
  }
}

// The host (or an IPv6 zone) with its percent escapes decoded, or nothing when malformed.
std::optional<std::string> UnescapeHost(std::string_view s, bool zone) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c == '%') {
      if (i + 2 >= s.size() || !IsHex(s[i + 1]) || !IsHex(s[i + 2])) return std::nullopt;
      int v = HexVal(s[i + 1]) * 16 + HexVal(s[i + 2]);
      // In a host only bytes of 0x80 and above (and "%25") may be escaped.
      if (!zone && HexVal(s[i + 1]) < 8 && s.substr(i, 3) != "%25") return std::nullopt;
      out += static_cast<char>(v);
      i += 2;
      continue;
    }
    if (c < 0x80 && HostByteForbidden(c)) return std::nullopt;
    out += static_cast<char>(c);
  }
  return out;
}

// ParseHost: the authority's host and port with escapes decoded, or nothing when malformed.
std::optional<std::string> ParseHost(std::string_view host) {
  if (host.starts_with("[")) {
    auto i = host.rfind(']');
    if (i == std::string_view::npos) return std::nullopt;
    if (!ValidOptionalPort(host.substr(i + 1))) return std::nullopt;
    auto zone = host.substr(0, i).find("%25");
    if (zone != std::string_view::npos) {
      auto h1 = UnescapeHost(host.substr(0, zone), false);
      auto h2 = UnescapeHost(host.substr(zone, i - zone), true);
      auto h3 = UnescapeHost(host.substr(i), false);
      if (!h1 || !h2 || !h3) return std::nullopt;
      return *h1 + *h2 + *h3;
    }
  } else if (auto i = host.rfind(':'); i != std::string_view::npos) {
    if (!ValidOptionalPort(host.substr(i))) return std::nullopt;
  }
  return UnescapeHost(host, false);
}

// Hostname: the host without port and without the brackets of an IPv6 literal.
std::string_view Hostname(std::string_view host) {
  auto colon = host.rfind(':');
  if (colon != std::string_view::npos && ValidOptionalPort(host.substr(colon))) {
    host = host.substr(0, colon);
  }
  if (host.starts_with("[") && host.ends_with("]")) host = host.substr(1, host.size() - 2);
  return host;
}

// s is "localhost" without regard to case: ASCII case, and U+017F (long s) folds with "s".
bool IsLocalhostName(std::string_view s) {
  static constexpr std::string_view kName = "localhost";
  std::size_t i = 0;
  for (char want : kName) {
    if (i >= s.size()) return false;
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == want) {
      ++i;
      continue;
    }
    if (want == 's' && s.substr(i).starts_with("\u017f")) {
      i += 2;
      continue;
    }
    return false;
  }
  return i == s.size();
}

using Addr16 = std::array<std::uint8_t, 16>;

// A dotted-decimal IPv4 address: four fields of 0 to 255, no leading zeros.
std::optional<std::array<std::uint8_t, 4>> ParseIPv4(std::string_view s) {
  std::array<std::uint8_t, 4> fields{};
  int val = 0, pos = 0, dig_len = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      if (dig_len == 1 && val == 0) return std::nullopt;  // leading zero
      val = val * 10 + (c - '0');
      ++dig_len;
      if (val > 255) return std::nullopt;
    } else if (c == '.') {
      if (i == 0 || i == s.size() - 1 || s[i - 1] == '.') return std::nullopt;
      if (pos == 3) return std::nullopt;
      fields[pos++] = static_cast<std::uint8_t>(val);
      val = 0;
      dig_len = 0;
    } else {
      return std::nullopt;
    }
  }
  if (pos < 3) return std::nullopt;
  fields[3] = static_cast<std::uint8_t>(val);
  return fields;
}

// An IPv6 address (with "::" and an IPv4 tail); has_zone tells whether a "%zone" followed it.
std::optional<Addr16> ParseIPv6(std::string_view s, bool& has_zone) {
  has_zone = false;
  if (auto pct = s.find('%'); pct != std::string_view::npos) {
    if (pct + 1 == s.size()) return std::nullopt;  // empty zone
    has_zone = true;
    s = s.substr(0, pct);
  }
  Addr16 ip{};
  int ellipsis = -1;
  if (s.size() >= 2 && s[0] == ':' && s[1] == ':') {
    ellipsis = 0;
    s.remove_prefix(2);
    if (s.empty()) return ip;
  }
  int i = 0;
  while (i < 16) {
    std::size_t off = 0;
    std::uint32_t acc = 0;
    for (; off < s.size(); ++off) {
      if (!IsHex(s[off])) break;
      acc = (acc << 4) + static_cast<std::uint32_t>(HexVal(s[off]));
      if (off > 3) return std::nullopt;
      if (acc > 0xFFFF) return std::nullopt;
    }
    if (off == 0) return std::nullopt;
    if (off < s.size() && s[off] == '.') {
      if (ellipsis < 0 && i != 12) return std::nullopt;
      if (i + 4 > 16) return std::nullopt;
      auto v4 = ParseIPv4(s);
      if (!v4) return std::nullopt;
      for (int k = 0; k < 4; ++k) ip[i + k] = (*v4)[k];
      s = {};
      i += 4;
      break;
    }
    ip[i] = static_cast<std::uint8_t>(acc >> 8);
    ip[i + 1] = static_cast<std::uint8_t>(acc);
    i += 2;
    s.remove_prefix(off);
    if (s.empty()) break;
    if (s[0] != ':') return std::nullopt;
    if (s.size() == 1) return std::nullopt;
    s.remove_prefix(1);
    if (s[0] == ':') {
      if (ellipsis >= 0) return std::nullopt;
      ellipsis = i;
      s.remove_prefix(1);
      if (s.empty()) break;
    }
  }
  if (!s.empty()) return std::nullopt;
  if (i < 16) {
    if (ellipsis < 0) return std::nullopt;
    int n = 16 - i;
    for (int j = i - 1; j >= ellipsis; --j) ip[j + n] = ip[j];
    for (int j = ellipsis + n - 1; j >= ellipsis; --j) ip[j] = 0;
  } else if (ellipsis >= 0) {
    return std::nullopt;
  }
  return ip;
}

// A bracketed IPv6 literal without a zone that is a loopback address, ::1 or an IPv4-mapped
// 127.x.y.z.
bool IsLoopbackIPv6(std::string_view s) {
  bool zone = false;
  auto v6 = ParseIPv6(s, zone);
  if (!v6 || zone) return false;
  const Addr16& a = *v6;
  static constexpr Addr16 kMappedPrefix = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  if (std::equal(a.begin(), a.begin() + 12, kMappedPrefix.begin())) return a[12] == 127;
  static constexpr Addr16 kLoopback = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return a == kLoopback;
}

}  // namespace

bool IsLocal(std::string_view address) {
  // The fragment is split off first; its escapes must be well formed.
  std::string_view rest = address;
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    if (!ValidEscapes(rest.substr(hash + 1))) return false;
    rest = rest.substr(0, hash);
  }
  for (char c : rest) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;  // control byte
  }
  // The scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
  std::string_view scheme;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) continue;
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') {
      if (i == 0) break;
      continue;
    }
    if (c == ':') {
      if (i == 0) return false;  // missing protocol scheme
      scheme = rest.substr(0, i);
      rest = rest.substr(i + 1);
    }
    break;
  }
  if (scheme.empty()) return false;
  // The query is split off.
  if (rest.ends_with("?") && rest.find('?') == rest.size() - 1) {
    rest.remove_suffix(1);
  } else if (auto q = rest.find('?'); q != std::string_view::npos) {
    rest = rest.substr(0, q);
  }
  if (!rest.starts_with("/")) return false;   // opaque form ("localhost:8080", "ws:host")
  if (!rest.starts_with("//")) return false;  // no authority, so no host
  rest.remove_prefix(2);
  std::string_view authority = rest, path;
  if (auto slash = rest.find('/'); slash != std::string_view::npos) {
    authority = rest.substr(0, slash);
    path = rest.substr(slash);
  }
  if (authority.find('@') != std::string_view::npos) return false;  // user information
  auto host = ParseHost(authority);
  if (!host) return false;
  if (!ValidEscapes(path)) return false;
  std::string_view name = Hostname(*host);
  // Brackets hold an IPv6 literal and nothing else: "[localhost]" and "[127.0.0.1]" are malformed.
  if (host->starts_with("[")) return IsLoopbackIPv6(name);
  if (IsLocalhostName(name)) return true;
  auto v4 = ParseIPv4(name);
  return v4 && (*v4)[0] == 127;
}

}  // namespace kestrel::updates
