// The release list: its validation, version comparison, JSON reading and writing.
#include <algorithm>
#include <bit>
#include <charconv>
#include <limits>

#include "shared/jsonread/jsonread.hpp"
#include "shared/updates/updates.hpp"

namespace kestrel::updates {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsAlnum(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string S(std::string_view s) {
  return std::string(s);
}

}  // namespace

// ^[0-9]{1,6}(\.[0-9]{1,6}){0,3}$
bool ValidVersion(std::string_view v) {
  int groups = 0;
  std::size_t i = 0;
  while (true) {
    std::size_t start = i;
    while (i < v.size() && IsDigit(v[i])) ++i;
    std::size_t len = i - start;
    if (len < 1 || len > 6) return false;
    ++groups;
    if (i == v.size()) return groups <= 4;
    if (v[i] != '.') return false;
    ++i;
  }
}

// ^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$
bool ValidFileName(std::string_view name) {
  if (name.empty() || name.size() > 64 || !IsAlnum(name[0])) return false;
  for (char c : name) {
    if (!IsAlnum(c) && c != '.' && c != '_' && c != '-') return false;
  }
  return true;
}

// ^[0-9a-f]{64}$
bool ValidDigest(std::string_view digest) {
  if (digest.size() != 64) return false;
  for (char c : digest) {
    if (!IsDigit(c) && !(c >= 'a' && c <= 'f')) return false;
  }
  return true;
}

namespace {

// Part: one position of a version read as a decimal integer (an optional sign, then digits, in
// the 64-bit range); anything else counts as 0.
std::int64_t Part(std::string_view p) {
  std::size_t i = 0;
  bool negative = false;
  if (!p.empty() && (p[0] == '+' || p[0] == '-')) {
    negative = p[0] == '-';
    i = 1;
  }
  if (i == p.size()) return 0;
  std::uint64_t n = 0;
  const std::uint64_t limit =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
  for (; i < p.size(); ++i) {
    if (!IsDigit(p[i])) return 0;
    std::uint64_t d = static_cast<std::uint64_t>(p[i] - '0');
    if (n > (limit - d) / 10) return 0;  // out of range
    n = n * 10 + d;
  }
  if (negative)
    return n == limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(n);
  return static_cast<std::int64_t>(n);
}

std::vector<std::string_view> SplitDots(std::string_view s) {
  std::vector<std::string_view> out;
  while (true) {
    auto dot = s.find('.');
    out.push_back(s.substr(0, dot));
    if (dot == std::string_view::npos) return out;
    s.remove_prefix(dot + 1);
  }
}

}  // namespace

bool Newer(std::string_view a, std::string_view b) {
  // The empty text is older than any other, and nothing is older than it: with the numeric
  // order below (which every text has, valid or not) that makes one strict order for any input.
  if (b.empty()) return !a.empty();
  if (a.empty()) return false;
  auto pa = SplitDots(a);
  auto pb = SplitDots(b);
  std::size_t n = std::max(pa.size(), pb.size());
  for (std::size_t i = 0; i < n; ++i) {
    std::int64_t x = i < pa.size() ? Part(pa[i]) : 0;
    std::int64_t y = i < pb.size() ? Part(pb[i]) : 0;
    if (x != y) return x > y;
  }
  return false;
}

// URLText: every byte may stand in a URL as it is (RFC 3986's unreserved and reserved
// characters and "%"): no control character, space, quote, angle bracket, backslash or byte
// above 0x7E. The address reaches the game's environment, where a line break would add lines.
bool URLText(std::string_view s) {
  constexpr std::string_view kMarks = "-._~:/?#[]@!$&'()*+,;=%";
  for (char ch : s) {
    if (!IsAlnum(ch) && kMarks.find(ch) == std::string_view::npos) return false;
  }
  return true;
}

bool operator==(const File& a, const File& b) {
  return a.File == b.File && a.Size == b.Size && a.SHA256 == b.SHA256 && a.Zst == b.Zst &&
         a.Patches == b.Patches;
}

Error File::check(std::string_view release) const {
  return Blob{this->File, Size, SHA256}.check(release);
}

Error File::checkWays(std::string_view release) const {
  if (Zst) {
    if (Error e = Zst->check(release)) return Wrap("zst", e);
  }
  for (const auto& [older, patch] : Patches) {
    if (!ValidDigest(older) || older == SHA256)
      return Errorf("patch from %s isn't from a SHA-256", Quote(older).c_str());
    if (Error e = patch.check(release)) return Wrap("patch from " + Quote(older), e);
  }
  return {};
}

int PatchWindowLog(std::int64_t olderSize, std::int64_t size) {
  auto reach = static_cast<std::uint64_t>(std::max<std::int64_t>(olderSize, 0) +
                                          std::max<std::int64_t>(size, 1));
  return std::clamp(int(std::bit_width(reach)), 10, 30);
}

Error Blob::check(std::string_view release) const {
  const std::string& path = this->File;
  auto slash = path.find('/');
  bool ok = slash != std::string::npos;
  if (ok) {
    std::string_view dir = std::string_view(path).substr(0, slash);
    std::string_view name = std::string_view(path).substr(slash + 1);
    ok = dir == release && ValidFileName(name) && name.find("..") == std::string_view::npos;
  }
  if (!ok) {
    return Errorf("file %s isn't a file of release %s", Quote(path).c_str(), S(release).c_str());
  }
  if (Size < 1 || Size > MaxFileSize) {
    return Errorf("file %s is %lld bytes", Quote(path).c_str(), static_cast<long long>(Size));
  }
  if (!ValidDigest(SHA256)) return Errorf("file %s has no SHA-256", Quote(path).c_str());
  return {};
}

Error Manifest::Check() const {
  if (!ValidVersion(Version)) {
    return Errorf("updates: version %s isn't a release version", Quote(Version).c_str());
  }
  if (Released == ZeroTime) return Error::New("updates: no release time");
  if (!URLText(Server)) {
    return Errorf("updates: server %s holds a character an address can't hold",
                  Quote(Server).c_str());
  }
  if (!Server.empty() && !Server.starts_with("wss://") && !IsLocal(Server)) {
    return Errorf("updates: server %s must be wss://", Quote(Server).c_str());
  }
  if (Client.empty() && !Client25D) return Error::New("updates: no client files");
  for (const auto& [platform, file] : Client) {
    if (Error e = file.check(Version)) return Wrap("updates: client " + platform, e);
  }
  if (Client25D) {
    if (Client25D->Files.empty()) return Error::New("updates: a 2.5D client with no engine files");
    for (const auto& [platform, file] : Client25D->Files) {
      if (Error e = file.check(Version)) return Wrap("updates: 2.5D client " + platform, e);
    }
    if (Error e = Client25D->Pack.check(Version)) return Wrap("updates: 2.5D client's pack", e);
  }
  if (Launcher) {
    if (!ValidVersion(Launcher->Version)) {
      return Errorf("updates: launcher version %s", Quote(Launcher->Version).c_str());
    }
    for (const auto& [platform, file] : Launcher->Files) {
      if (Error e = file.check(Version)) return Wrap("updates: launcher " + platform, e);
    }
  }
  const std::int64_t notes = UTF8Length(Notes);
  if (notes < 0) return Error::New("updates: the notes aren't valid UTF-8");
  if (notes > static_cast<std::int64_t>(MaxNotes)) {
    return Errorf("updates: the notes are %lld characters; at most %zu",
                  static_cast<long long>(notes), MaxNotes);
  }
  if (Error e = CheckMirrors(Mirrors)) return e;
  if (Expires && *Expires <= Released) {
    return Errorf("updates: the list expires (%s) before it is released (%s)",
                  FormatTime(*Expires).c_str(), FormatTime(Released).c_str());
  }
  if (Rollout && (*Rollout < 1 || *Rollout > 100)) {
    return Errorf("updates: rollout %d isn't a percentage from 1 to 100", *Rollout);
  }
  return {};
}

std::int64_t UTF8Length(std::string_view s) {
  std::int64_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++count) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80                 ? 1
                    : c >= 0xC2 && c < 0xE0  ? 2
                    : c >= 0xE0 && c < 0xF0  ? 3
                    : c >= 0xF0 && c <= 0xF4 ? 4
                                             : 0;
    if (n == 0 || i + n > s.size()) return -1;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return -1;
    }
    if (n >= 3) {
      const auto c1 = static_cast<unsigned char>(s[i + 1]);
      if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0) || (c == 0xF0 && c1 < 0x90) ||
          (c == 0xF4 && c1 >= 0x90)) {
        return -1;  // overlong, a surrogate, or past U+10FFFF
      }
    }
    i += n;
  }
  return count;
}

// --- RFC 3339 times ---

namespace {

// Reads exactly n digits at s[i]; false when they are not all there.
bool Digits(std::string_view s, std::size_t i, std::size_t n, int& out) {
  if (i + n > s.size()) return false;
  int v = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (!IsDigit(s[i + k])) return false;
    v = v * 10 + (s[i + k] - '0');
  }
  out = v;
  return true;
}

}  // namespace

// RFC 3339 (section 5.6) allows "T" and "Z" in lower case too. A leap second (:60) has no place in
// Time and is refused.
Result<Time> ParseTime(std::string_view s) {
  using namespace std::chrono;
  auto bad = [&] { return Fail(Errorf("%s isn't an RFC 3339 date-time", Quote(s).c_str())); };
  int y, mo, d, h, mi, se;
  if (!Digits(s, 0, 4, y) || s.size() < 20 || s[4] != '-' || !Digits(s, 5, 2, mo) || s[7] != '-' ||
      !Digits(s, 8, 2, d) || (s[10] != 'T' && s[10] != 't') || !Digits(s, 11, 2, h) ||
      s[13] != ':' || !Digits(s, 14, 2, mi) || s[16] != ':' || !Digits(s, 17, 2, se)) {
    return bad();
  }
  std::size_t i = 19;
  std::int64_t micros = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    std::size_t start = i;
    int scale = 100000;
    while (i < s.size() && IsDigit(s[i])) {
      if (scale > 0) {
        micros += (s[i] - '0') * scale;
        scale /= 10;
      }
      ++i;
    }
    if (i == start) return bad();
  }
  int offset_minutes = 0;
  if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
    ++i;
  } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    int oh, om;
    if (!Digits(s, i + 1, 2, oh) || i + 3 >= s.size() || s[i + 3] != ':' ||
        !Digits(s, i + 4, 2, om) || oh > 23 || om > 59) {
      return bad();
    }
    offset_minutes = (oh * 60 + om) * (s[i] == '-' ? -1 : 1);
    i += 6;
  } else {
    return bad();
  }
  if (i != s.size()) return bad();
  year_month_day ymd{year{y}, month{unsigned(mo)}, day{unsigned(d)}};
  if (!ymd.ok() || h > 23 || mi > 59 || se > 59) return bad();
  Time t = time_point_cast<microseconds>(sys_days{ymd}) + hours{h} + minutes{mi} + seconds{se} +
           microseconds{micros} - minutes{offset_minutes};
  // An offset can carry a time past either end of the four-digit years in UTC, which FormatTime
  // could not write back.
  int utcYear = int(year_month_day{floor<days>(t)}.year());
  if (utcYear < 0 || utcYear > 9999)
    return Fail(Errorf("%s is out of range (years 0000 to 9999 in UTC)", Quote(s).c_str()));
  return t;
}

std::string FormatTime(Time t) {
  using namespace std::chrono;
  auto day = floor<days>(t);
  year_month_day ymd{day};
  hh_mm_ss<microseconds> tod{t - day};
  std::string out =
      Sprintf("%04d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
  out += Sprintf("T%02d:%02d:%02d", int(tod.hours().count()), int(tod.minutes().count()),
                 int(tod.seconds().count()));
  auto frac = tod.subseconds().count();
  if (frac != 0) {
    std::string f = Sprintf("%06lld", static_cast<long long>(frac));
    while (f.back() == '0') f.pop_back();
    out += '.' + f;
  }
  out += 'Z';
  return out;
}

// --- Reading and writing ---

namespace {

using jsonread::Value;

// ReadTime reads an RFC 3339 date-time text; null leaves out unchanged.
Error ReadTime(const Value& v, std::string_view path, Time& out) {
  if (v.is_null()) return {};
  if (!v.is_string()) return jsonread::TypeError(path, "an RFC 3339 date-time text", v);
  auto t = ParseTime(v.get_ref<const std::string&>());
  if (!t) return Wrap("json: " + std::string(path), t.error());
  out = *t;
  return {};
}

Error ReadBlob(const Value& v, const std::string& path, Blob& b) {
  return jsonread::ReadObject(
      v, path,
      {{"file",
        [&](const Value& m, const std::string& p) { return jsonread::ReadString(m, p, b.File); }},
       {"size",
        [&](const Value& m, const std::string& p) { return jsonread::ReadInt64(m, p, b.Size); }},
       {"sha256", [&](const Value& m, const std::string& p) {
          return jsonread::ReadString(m, p, b.SHA256);
        }}});
}

Error ReadFile(const Value& v, const std::string& path, File& f) {
  return jsonread::ReadObject(
      v, path,
      {{"file",
        [&](const Value& m, const std::string& p) { return jsonread::ReadString(m, p, f.File); }},
       {"size",
        [&](const Value& m, const std::string& p) { return jsonread::ReadInt64(m, p, f.Size); }},
       {"sha256",
        [&](const Value& m, const std::string& p) { return jsonread::ReadString(m, p, f.SHA256); }},
       {"zst", [&](const Value& m,
                   const std::string& p) { return jsonread::ReadOptional(m, p, f.Zst, ReadBlob); }},
       {"patches", [&](const Value& m, const std::string& p) {
          return jsonread::ReadTable(m, p, f.Patches, ReadBlob);
        }}});
}

Error ReadFiles(const Value& v, const std::string& path, FileTable& t) {
  return jsonread::ReadTable(v, path, t, ReadFile);
}

Error ReadLauncher(const Value& v, const std::string& path, Launcher& l) {
  return jsonread::ReadObject(
      v, path,
      {{"version", [&](const Value& m,
                       const std::string& p) { return jsonread::ReadString(m, p, l.Version); }},
       {"files", [&](const Value& m, const std::string& p) { return ReadFiles(m, p, l.Files); }}});
}

Error ReadClient25D(const Value& v, const std::string& path, Client25D& c) {
  return jsonread::ReadObject(
      v, path,
      {{"files", [&](const Value& m, const std::string& p) { return ReadFiles(m, p, c.Files); }},
       {"pack", [&](const Value& m, const std::string& p) { return ReadFile(m, p, c.Pack); }}});
}

Value BlobJSON(const Blob& b) {
  Value v = Value::object();
  v["file"] = b.File;
  v["size"] = b.Size;
  v["sha256"] = b.SHA256;
  return v;
}

Value FileJSON(const File& f) {
  Value v = BlobJSON(Blob{f.File, f.Size, f.SHA256});
  if (f.Zst) v["zst"] = BlobJSON(*f.Zst);
  if (!f.Patches.empty()) {
    Value patches = Value::object();
    for (const auto& [older, patch] : f.Patches) patches[older] = BlobJSON(patch);
    v["patches"] = std::move(patches);
  }
  return v;
}

Value FilesJSON(const FileTable& t) {
  Value v = Value::object();
  for (const auto& [platform, f] : t) v[platform] = FileJSON(f);
  return v;
}

}  // namespace

Result<Manifest> ReadManifest(std::string_view json) {
  auto parsed = jsonread::Parse(json);
  if (!parsed) return Fail(parsed.error());
  Manifest m;
  const Value& v = *parsed;
  Error e = jsonread::ReadObject(
      v, "",
      {{"version", [&](const Value& x,
                       const std::string& p) { return jsonread::ReadString(x, p, m.Version); }},
       {"released",
        [&](const Value& x, const std::string& p) { return ReadTime(x, p, m.Released); }},
       {"server",
        [&](const Value& x, const std::string& p) { return jsonread::ReadString(x, p, m.Server); }},
       {"client", [&](const Value& x, const std::string& p) { return ReadFiles(x, p, m.Client); }},
       {"launcher",
        [&](const Value& x, const std::string& p) {
          return jsonread::ReadOptional(x, p, m.Launcher, ReadLauncher);
        }},
       {"client25d",
        [&](const Value& x, const std::string& p) {
          return jsonread::ReadOptional(x, p, m.Client25D, ReadClient25D);
        }},
       {"notes",
        [&](const Value& x, const std::string& p) { return jsonread::ReadString(x, p, m.Notes); }},
       {"mirrors", [&](const Value& x,
                       const std::string& p) { return jsonread::ReadStrings(x, p, m.Mirrors); }},
       {"expires",
        [&](const Value& x, const std::string& p) {
          return jsonread::ReadOptional(x, p, m.Expires, ReadTime);
        }},
       {"rollout", [&](const Value& x, const std::string& p) {
          return jsonread::ReadOptional(x, p, m.Rollout,
                                        [](const Value& y, const std::string& q, int& out) {
                                          return jsonread::ReadInt(y, q, out);
                                        });
        }}});
  if (e) return Fail(e);
  return m;
}

std::string ManifestJSON(const Manifest& m) {
  Value v = Value::object();
  v["version"] = m.Version;
  v["released"] = FormatTime(m.Released);
  if (!m.Server.empty()) v["server"] = m.Server;
  v["client"] = FilesJSON(m.Client);
  if (m.Launcher) {
    Value l = Value::object();
    l["version"] = m.Launcher->Version;
    l["files"] = FilesJSON(m.Launcher->Files);
    v["launcher"] = std::move(l);
  }
  if (m.Client25D) {
    Value c = Value::object();
    c["files"] = FilesJSON(m.Client25D->Files);
    c["pack"] = FileJSON(m.Client25D->Pack);
    v["client25d"] = std::move(c);
  }
  if (!m.Notes.empty()) v["notes"] = m.Notes;
  if (!m.Mirrors.empty()) v["mirrors"] = m.Mirrors;
  if (m.Expires) v["expires"] = FormatTime(*m.Expires);
  if (m.Rollout) v["rollout"] = *m.Rollout;
  // Invalid UTF-8 in a text is replaced rather than thrown.
  return v.dump(2, ' ', false, Value::error_handler_t::replace) + "\n";
}

// --- White space ---

namespace {

// Length of the white-space rune at the start (or, with at_end, the end) of s; 0 when none.
std::size_t SpaceAt(std::string_view s, bool at_end) {
  if (s.empty()) return 0;
  auto ascii = [](unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  };
  if (at_end) {
    if (ascii(static_cast<unsigned char>(s.back()))) return 1;
  } else if (ascii(static_cast<unsigned char>(s.front()))) {
    return 1;
  }
  // The Unicode space characters: U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028,
  // U+2029, U+202F, U+205F, U+3000.
  static const std::string_view kSpaces[] = {"\u0085", "\u00a0", "\u1680", "\u2000", "\u2001",
                                             "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
                                             "\u2007", "\u2008", "\u2009", "\u200a", "\u2028",
                                             "\u2029", "\u202f", "\u205f", "\u3000"};
  for (std::string_view sp : kSpaces) {
    if (at_end ? s.ends_with(sp) : s.starts_with(sp)) return sp.size();
  }
  return 0;
}

}  // namespace

std::string_view TrimSpace(std::string_view s) {
  while (std::size_t n = SpaceAt(s, false)) s.remove_prefix(n);
  while (std::size_t n = SpaceAt(s, true)) s.remove_suffix(n);
  return s;
}

}  // namespace kestrel::updates
