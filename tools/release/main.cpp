// kestrel-release: the publisher's tool. Makes release keys, release lists ("manifest.json") with
// the release's files laid out beside them, signatures ("manifest.json.sig"), and checks a signed
// list the way the launcher does, with the launcher's own rules (shared/updates).
//
// Exit status: 0 done, 1 failure ("release: ..." on standard error), 2 malformed command line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/gfx/gfx.hpp"
#include "shared/errors/errors.hpp"
#include "shared/jsonread/jsonread.hpp"
#include "shared/errors/escape.hpp"
#include "shared/updates/updates.hpp"
#include "tools/release/packing.hpp"

namespace fs = std::filesystem;
using kestrel::Error;
using kestrel::Errorf;
using kestrel::Fail;
using kestrel::Result;
namespace updates = kestrel::updates;

namespace {

// The full help text: printed on standard output for a help request, and on standard error after
// the message of every malformed command line.
constexpr const char* kUsage = R"(kestrel-release: the publisher's tool for Kestrelmark releases.

Usage:
  kestrel-release keygen -out FILE [-force]
      Makes a release key pair. Writes the private key to FILE (PEM, mode 0600; an existing FILE
      is refused unless -force) and prints the public key on standard output in the trusted keys
      text form (a comment line and the key), ready for the launcher's KESTREL_TRUSTED_KEYS_FILE.
      The private key is never printed.

  kestrel-release pubkey -key FILE
      Prints the public key of the private key FILE in the trusted keys text form.

  kestrel-release manifest -version V -out DIR [-released TIME] [-server ADDR]
                           [-file PLATFORM=PATH]... [-client25d PLATFORM=PATH]... [-pack PATH]
                           [-launcher-version V] [-launcher PLATFORM=PATH]... [-notes FILE]
                           [-previous DIR [-patches N]] [-strict-notes]
                           [-mirror URL]... [-rollout N]
      Makes a release: copies each file to DIR/V/ and writes DIR/manifest.json listing it with
      its size and SHA-256 (an old DIR/manifest.json.sig is removed). The list is checked with
      the launcher's rules before anything is written.
        -version V            release version, e.g. 1.2.0 (one to four groups of digits)
        -out DIR              the update folder, served as the launcher's update address
        -released TIME        release time, RFC 3339, e.g. 2026-12-01T10:00:00Z (default: now)
        -server ADDR          game server address (wss://..., or a local address)
        -file PLATFORM=PATH   the 2D client for a platform, e.g. darwin-amd64=build/client;
                              listed as V/client-PLATFORM (".exe" added for windows-*)
        -client25d PLATFORM=PATH  the 2.5D client's engine for a platform (V/client25d-PLATFORM)
        -pack PATH            the 2.5D client's data pack (V/client.pck); needs -client25d
        -launcher-version V   the launcher version of the list's launcher section
        -launcher PLATFORM=PATH   the launcher for a platform (V/launcher-PLATFORM); needs
                              -launcher-version
        -notes FILE           a short release note the launcher shows while it downloads:
                              UTF-8 text, at most 2000 characters (white space at both ends
                              is dropped). A warning names the characters no face built
                              into the launcher can draw (it shows a box for each)
        -strict-notes         refuse such a note instead of warning
        -previous DIR         an update folder holding earlier releases as laid out on the
                              server (DIR/V/...; usually the -out folder itself): each file is
                              also written compressed whole (V/NAME.zst) and as patches from the
                              same file of the last N earlier releases in DIR
                              (V/NAME.from-OLDER.patch), each checked by applying it (DIR may
                              be missing when it is the -out folder of a first release); only a
                              compressed copy smaller than the file, and patches smaller than
                              both, are kept and listed
        -patches N            how many earlier releases to make patches from (default 3; 0
                              makes only the compressed copies); needs -previous
        -mirror URL           a base address the files are fetched from instead of the update
                              address (https; at most 8, each once); it must serve DIR's V/
                              folder as the update address does. The list and its signature
                              are always fetched from the update address.
        -rollout N            offer the release to N % of the installations (1 to 100); the
                              others stay on their version until a list with a larger N
      At least one -file or -client25d is needed. -file, -client25d and -launcher may be given
      once per platform.

  kestrel-release sign -key FILE [-sig SIGFILE] [-expires DURATION] MANIFEST
      Checks MANIFEST with the launcher's rules and signs its exact bytes with the private key
      FILE. Writes SIGFILE (default: MANIFEST.sig): base64 of the Ed25519 signature and a line
      break. With -expires, first sets the list's "expires" to now plus DURATION (e.g. 30d, 12h,
      1d12h; units d, h, m, s) and rewrites MANIFEST: launchers refuse the list after that, and
      once they have seen a list that expires they refuse lists that don't.

  kestrel-release resign -key FILE -expires DURATION [-sig SIGFILE] MANIFEST
      Refreshes a signed list: checks that its signature is one of FILE's key, sets "expires" to
      now plus DURATION and signs it again. Nothing else in the list changes and its files are
      not touched, so a daily job can keep a release's list fresh.

  kestrel-release verify -keys FILE [-sig SIGFILE] [-files] MANIFEST
      Checks MANIFEST and its signature (default: MANIFEST.sig) as the launcher does (an expired
      list fails), against
      the trusted keys text FILE (as printed by keygen). With -files, also checks that every
      listed file lies beside MANIFEST with the listed size and SHA-256. Exit 0 when valid, 1
      when not.

A flag is written -name VALUE, -name=VALUE or with two dashes; "--" ends the flags.
Exit status: 0 done, 1 failure, 2 malformed command line.

A release in three commands:
  kestrel-release keygen -out key.priv > keys.txt
  kestrel-release manifest -version 1.2.0 -released 2026-12-01T10:00:00Z \
      -server wss://play.example/ -file linux-amd64=path/to/client -out release/updates
  kestrel-release sign -key key.priv release/updates/manifest.json
)";

// A malformed command line: exit status 2.
struct UsageError {
  // Shown after "release: " and followed by the whole usage text; Main turns it into exit status
  // 2.
  std::string message;
};

// --- Command-line flags ---

// A flag that a command takes: a text by default, or a switch; repeated ones may be given more
// than once.
struct Flag {
  // Matched exactly against the flag's text once its one or two leading dashes and any "=VALUE"
  // are removed.
  std::string name;
  // A switch never takes the next word as its value; only "=true" or "=false" may be attached, so
  // "-force true" leaves "true" as an argument.
  bool boolean = false;
  // Without this, a second use of the flag is a malformed command line.
  bool repeated = false;
};

// The result of ParseFlags: every given value of each flag in order, the words that are not flags,
// and whether help was asked for. A switch that is on is stored as the single value "true".
struct Parsed {
  std::map<std::string, std::vector<std::string>> values;
  std::vector<std::string> args;
  bool help = false;

  // Turning a switch off with "=false" erases its entry, so has() is false for it again.
  bool has(const std::string& name) const { return values.count(name) > 0; }
  // The last value given, or an empty text when the flag is absent; callers that only test for
  // empty cannot tell "-out=" from no -out at all.
  std::string get(const std::string& name) const {
    auto it = values.find(name);
    return it == values.end() || it->second.empty() ? std::string() : it->second.back();
  }
  // Returns a reference to a static empty list for an absent flag, so the reference stays valid
  // after the call.
  const std::vector<std::string>& all(const std::string& name) const {
    static const std::vector<std::string> kNone;
    auto it = values.find(name);
    return it == values.end() ? kNone : it->second;
  }
};

// Parses the flags of one command; an error is a malformed command line.
Result<Parsed> ParseFlags(const std::vector<std::string>& argv, const std::vector<Flag>& known) {
  Parsed p;
  bool flags_done = false;
  // Flags and arguments may be mixed in any order; each word is looked at once, and a flag that
  // takes its value from the next word consumes that word too.
  for (std::size_t i = 0; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    // A lone "-", any word not starting with '-', and every word after "--" is an argument.
    if (flags_done || a.size() < 2 || a[0] != '-') {
      p.args.push_back(a);
      continue;
    }
    if (a == "--") {
      flags_done = true;
      continue;
    }
    // One or two dashes are stripped, so "-out" and "--out" are the same flag; "---out" leaves
    // "-out", which no command knows.
    std::string body = a.substr(a.starts_with("--") ? 2 : 1);
    std::optional<std::string> value;
    // The split is at the first '=', so a value may itself hold '=':
    // "-file=linux-amd64=bin/client" gives the flag "file" and the value "linux-amd64=bin/client".
    if (auto eq = body.find('='); eq != std::string::npos) {
      value = body.substr(eq + 1);
      body = body.substr(0, eq);
    }
    // Help is recognized for every command before the flag lookup, and any attached value is
    // ignored.
    if (body == "h" || body == "help") {
      p.help = true;
      continue;
    }
    const Flag* flag = nullptr;
    for (const auto& f : known) {
      if (f.name == body) flag = &f;
    }
    if (!flag) return Fail(Error::New("unknown flag -" + body));
    if (flag->boolean) {
      if (value && *value != "true" && *value != "false") {
        return Fail(Error::New("invalid value " + kestrel::Quote(*value) + " for flag -" + body));
      }
      // A later "=false" erases earlier uses of the switch, so the last one given wins.
      if (!value || *value == "true")
        p.values[body].push_back("true");
      else
        p.values.erase(body);
      continue;
    }
    // The next word is taken as the value even when it begins with '-': "-out -x" sets out to
    // "-x".
    if (!value) {
      if (i + 1 >= argv.size()) return Fail(Error::New("flag needs an argument: -" + body));
      value = argv[++i];
    }
    // An explicitly empty value still counts as given, so "-version= -version=1.0" is refused as
    // well.
    if (!flag->repeated && p.has(body)) return Fail(Error::New("flag -" + body + " given twice"));
    p.values[body].push_back(*value);
  }
  return p;
}

// --- Files ---

std::string SysError(const std::string& what, const std::string& path, int err) {
  // Joins the action, the path and the system's text for err, e.g. "open key.priv: ..." as seen on
  // standard error.
  return what + " " + path + ": " + kestrel::SystemText(err);
}

// Reads the whole file, or fails once more than limit bytes have arrived; it never returns a
// shortened file. A file of exactly limit bytes is accepted. Memory may grow past limit by up to
// one 64 KiB buffer before the check stops the read.
Result<std::string> ReadWhole(const std::string& path, std::size_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(Error::New(SysError("open", path, errno)));
  std::string out;
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      // A read cut short by a signal is retried; any other error closes the file first and reports
      // errno saved before close could change it.
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return Fail(Error::New(SysError("read", path, err)));
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    if (out.size() > limit) {
      ::close(fd);
      return Fail(Errorf("%s is over %zu bytes", path.c_str(), limit));
    }
  }
  ::close(fd);
  return out;
}

// Keeps writing until every byte is out, since write may take only part of the data. On false,
// errno still holds the failing write's error for the caller to report.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A temporary file beside path, created exclusively with the given mode.
Result<std::pair<int, std::string>> TempBeside(const std::string& path, mode_t mode) {
  // The temporary file lies in the same directory as path, so the later rename stays on one file
  // system and replaces the target in one step.
  fs::path p(path);
  // A bare file name has an empty parent, which is taken as the current directory.
  std::string dir = p.parent_path().empty() ? "." : p.parent_path().string();
  for (int attempt = 0; attempt < 100; ++attempt) {
    // A hidden name made from the target's name, the process id and the attempt number; O_EXCL
    // refuses any name that is already taken.
    std::string name = dir + "/." + p.filename().string() + ".tmp" + std::to_string(::getpid()) +
                       "-" + std::to_string(attempt);
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) return std::pair{fd, name};
    // Only a name collision leads to another try; any other error, such as a missing directory,
    // fails at once.
    if (errno != EEXIST) return Fail(Error::New(SysError("create", name, errno)));
  }
  return Fail(Errorf("create a temporary file beside %s: too many tries", path.c_str()));
}

// Writes data to path through a temporary file and a rename, with the given mode.
Error WriteReplacing(const std::string& path, std::string_view data, mode_t mode) {
  // Either path ends up holding all of data with the given mode, or it keeps its old content and
  // the temporary file is removed.
  auto tmp = TempBeside(path, mode);
  if (!tmp) return tmp.error();
  auto [fd, name] = *tmp;
  // fchmod sets the mode exactly, since the process umask can narrow the mode given to open; fsync
  // comes before the rename so the new name never points at data still in memory only.
  bool ok = WriteAll(fd, data) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  // errno is saved right after the first failing step; a failed close replaces it only when every
  // earlier step succeeded.
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(name.c_str());
    return Error::New(SysError("write", name, err));
  }
  if (::rename(name.c_str(), path.c_str()) != 0) {
    err = errno;
    ::unlink(name.c_str());
    return Error::New(SysError("rename to", path, err));
  }
  return {};
}

// size is the count of bytes read; sha256 is the hex text produced by HexSum.
struct Digest {
  std::int64_t size = 0;
  std::string sha256;
};

// Streams the file at src into the SHA-256 (and, when out_fd >= 0, into out_fd).
Result<Digest> HashCopy(const std::string& src, int out_fd) {
  // One read loop feeds both the hash and the copy, so a copy and its digest always come from the
  // same bytes even if the source changes meanwhile. MakeManifest relies on this to detect a file
  // that changed between its two passes.
  int fd = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(Error::New(SysError("open", src, errno)));
  struct stat st;
  // fstat on the opened descriptor refuses directories, devices and pipes; it checks the very file
  // that was opened.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(Errorf("%s isn't a regular file", src.c_str()));
  }
  updates::Sha256 h;
  Digest d;
  // A 1 MiB buffer, allocated on the heap.
  std::vector<char> buf(1 << 20);
  while (true) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return Fail(Error::New(SysError("read", src, err)));
    }
    if (n == 0) break;
    h.Write(buf.data(), static_cast<std::size_t>(n));
    d.size += n;
    if (out_fd >= 0 &&
        !WriteAll(out_fd, std::string_view(buf.data(), static_cast<std::size_t>(n)))) {
      int err = errno;
      ::close(fd);
      return Fail(Error::New(SysError("write a copy of", src, err)));
    }
  }
  ::close(fd);
  d.sha256 = h.HexSum();
  return d;
}

// The PEM text is wiped after decoding, whether decoding worked or not. The caller owns the
// returned seed and must Cleanse it once done.
Result<updates::Bytes> ReadPrivateKey(const std::string& path) {
  auto pem = ReadWhole(path, 16384);
  if (!pem) return Fail(pem.error());
  auto seed = updates::DecodePrivateKey(*pem);
  OPENSSL_cleanse(pem->data(), pem->size());
  if (!seed) return Fail(kestrel::Wrap(path, seed.error()));
  return seed;
}

// A comment line and the encoded key ending in a line break: the text that VerifyList reads back
// through KeysFromText.
std::string KeysText(const updates::Key& pub) {
  return "# Kestrelmark release public key (kestrel-release)\n" + updates::EncodeKey(pub) + "\n";
}

// Empty keys are skipped, so no wipe is asked for with a zero length.
void Cleanse(updates::Bytes& b) {
  if (!b.empty()) OPENSSL_cleanse(b.data(), b.size());
}

// --- Subcommands ---

// Writes a new private key file with mode 0600. Without replace an existing file is refused;
// with it, the old key is replaced by a rename only once the new one is fully written.
Error WritePrivateKey(const std::string& path, std::string_view pem, bool replace) {
  // The old key stays in place until the new one is fully written and synced.
  if (replace) return WriteReplacing(path, pem, 0600);
  // O_EXCL makes the existence check and the creation one step, so an existing key file is never
  // opened for writing here.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return Errorf("%s exists; not replacing a key (use -force)", path.c_str());
    return Error::New(SysError("create", path, errno));
  }
  // Here the mode is set before any key bytes are written to the file.
  bool ok = ::fchmod(fd, 0600) == 0 && WriteAll(fd, pem) && ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok) return {};
  ::unlink(path.c_str());
  return Error::New(SysError("write", path, err));
}

// The private key is wiped as soon as it is encoded, and the PEM text right after the write,
// before any error is thrown. The public key is printed only after the key file is saved, so
// standard output never shows a key whose private half was lost.
int Keygen(const Parsed& p) {
  if (!p.args.empty()) throw UsageError{"keygen takes no arguments"};
  std::string out = p.get("out");
  if (out.empty()) throw UsageError{"keygen needs -out FILE"};
  auto kp = updates::GenerateKey();
  // Errors thrown as Error end in exit status 1; UsageError ends in 2.
  if (!kp) throw kp.error();
  std::string pem = updates::EncodePrivateKey(kp->Private);
  Cleanse(kp->Private);
  if (pem.empty()) throw Error::New("could not encode the private key");
  Error err = WritePrivateKey(out, pem, p.has("force"));
  OPENSSL_cleanse(pem.data(), pem.size());
  if (err) throw err;
  std::fputs(KeysText(kp->Public).c_str(), stdout);
  return 0;
}

// Derives the public key from the seed read from the file, wipes the seed, and prints the key in
// the same form keygen does.
int Pubkey(const Parsed& p) {
  if (!p.args.empty()) throw UsageError{"pubkey takes no arguments"};
  std::string key = p.get("key");
  if (key.empty()) throw UsageError{"pubkey needs -key FILE"};
  auto seed = ReadPrivateKey(key);
  if (!seed) throw seed.error();
  auto pub = updates::PublicKey(*seed);
  Cleanse(*seed);
  if (!pub) throw pub.error();
  std::fputs(KeysText(*pub).c_str(), stdout);
  return 0;
}

// "PLATFORM=PATH" of flag -name.
std::pair<std::string, std::string> PlatformPath(const std::string& flag, const std::string& v) {
  // Split at the first '=', so PATH may hold '=': "linux-amd64=a=b" gives the platform
  // "linux-amd64" and the path "a=b". An empty platform or path is a malformed command line.
  auto eq = v.find('=');
  if (eq == std::string::npos || eq == 0 || eq + 1 == v.size()) {
    throw UsageError{"-" + flag + " wants PLATFORM=PATH, not " + kestrel::Quote(v)};
  }
  return {v.substr(0, eq), v.substr(eq + 1)};
}

// One file to be released: where its bytes are read from, and the list entry that gets its size,
// digest, compressed copy and patches.
struct Entry {
  std::string source;   // path on disk
  // Points into the list's own tables, so it stays valid only while that list lives and its
  // entries are not removed.
  updates::File* file;  // the list's entry, filled in with size and digest
};

// The last count releases in dir older than version, newest first. A folder that cannot be
// read is refused with its name.
std::vector<std::string> EarlierReleases(const std::string& dir, const std::string& version,
                                         int count) {
  // Only entries whose names are valid versions older than version, and that are directories, are
  // kept. For version 1.3.0, folders 1.0, 1.2.0, 1.3.0, 1.4.0 and "notes", and count 2, the result
  // is 1.2.0 then 1.0.
  std::vector<std::string> found;
  std::error_code ec;
  fs::directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // An error while finding an entry's kind only skips that entry; it does not fail the whole
    // scan.
    std::error_code kind_ec;
    if (updates::ValidVersion(name) && updates::Newer(version, name) && it->is_directory(kind_ec))
      found.push_back(name);
  }
  // A folder that cannot be listed is a failure (exit 1), not a malformed command line.
  if (ec) {
    throw Errorf("-previous: can't read the earlier releases in %s: %s", dir.c_str(),
                 kestrel::LowerFirst(ec.message()).c_str());
  }
  // Sorted newest first, so the cut below keeps the releases closest to the new one.
  std::sort(found.begin(), found.end(),
            [](const std::string& a, const std::string& b) { return updates::Newer(a, b); });
  // A count of 0 leaves no earlier releases, so only compressed copies are made.
  if (found.size() > std::size_t(count)) found.resize(std::size_t(count));
  return found;
}

// Makes one compressed copy or patch beside dest through a temporary file; make writes the file
// it is given.
template <typename Make>
Result<kestrel::release::Made> MakeBeside(const std::string& dest, Make make) {
  // The temporary file is only reserved here and closed right away, because make writes to it by
  // path. The result is moved into place under dest only when make succeeds; otherwise the
  // temporary file is removed.
  auto tmp = TempBeside(dest, 0644);
  if (!tmp) return Fail(tmp.error());
  ::close(tmp->first);
  auto made = make(tmp->second);
  // chmod sets the final 0644, since the umask may have narrowed the mode given at creation.
  if (made && (::chmod(tmp->second.c_str(), 0644) != 0 ||
               ::rename(tmp->second.c_str(), dest.c_str()) != 0)) {
    // errno here comes from whichever of chmod or rename failed.
    made = Fail(Error::New(SysError("move into place", dest, errno)));
  }
  if (!made) ::unlink(tmp->second.c_str());
  return made;
}

// Groups the digits in threes: for 1234567 (seven digits) commas go before index 1 (6 left) and
// index 4 (3 left), giving "1,234,567 bytes".
std::string Bytes(std::int64_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out + " bytes";
}

// MakeWays writes the compressed copy of one listed file and its patches from earlier releases
// into outDir/V/ and lists those worth downloading. Returns how many patches it listed.
int MakeWays(const Entry& e, const std::string& version, const std::string& outDir,
             const std::string& previousDir, const std::vector<std::string>& earlier) {
  // Changes the list entry in place: it may set its compressed copy and add patches keyed by the
  // SHA-256 of the older file.
  updates::File& f = *e.file;
  // The stored name without its leading "V/" folder, e.g. "client-linux-amd64" from
  // "1.2.0/client-linux-amd64".
  const std::string name = f.File.substr(f.File.find('/') + 1);
  // The compression level depends on the file's size and is used for both the copy and its
  // patches.
  const int level = kestrel::release::LevelFor(f.Size);
  auto zst = MakeBeside(
      (fs::path(outDir) / version / (name + ".zst")).string(),
      [&](const std::string& tmp) { return kestrel::release::Compress(e.source, tmp, level); });
  if (!zst) throw kestrel::Wrap("compress " + e.source, zst.error());
  // The smallest download so far. A patch must beat it: the compressed size when that copy is
  // kept, otherwise the file's full size.
  std::int64_t cheapest = f.Size;
  if (zst->size < f.Size) {
    f.Zst = updates::Blob{version + "/" + name + ".zst", zst->size, zst->sha256};
    cheapest = zst->size;
  }
  std::printf("%s: %s, compressed %s%s\n", f.File.c_str(), Bytes(f.Size).c_str(),
              Bytes(zst->size).c_str(), f.Zst ? "" : " (not kept: no smaller)");
  // A compressed copy that is no smaller is deleted again after the report line names it.
  if (!f.Zst) ::unlink((fs::path(outDir) / version / (name + ".zst")).c_str());
  int listed = 0;
  for (const std::string& older_version : earlier) {
    std::string older = (fs::path(previousDir) / older_version / name).string();
    struct stat st;
    // An earlier release that lacks this file, or holds something other than a regular file under
    // its name, gives no patch.
    if (::stat(older.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;  // not in that release
    // Empty files and files over the launcher's size limit are not patched from.
    if (st.st_size < 1 || st.st_size > updates::MaxFileSize) continue;
    auto older_digest = HashCopy(older, -1);
    if (!older_digest) throw older_digest.error();
    // No patch is made when the older file equals the new one, or when an older release with the
    // same bytes was already patched from. Earlier releases come newest first, so the newest one
    // holding those bytes gives the patch.
    if (older_digest->sha256 == f.SHA256 || f.Patches.contains(older_digest->sha256)) continue;
    std::string patch_name = name + ".from-" + older_version + ".patch";
    // When the version-based name is not a valid file name, the fallback uses the first 40
    // characters of the name and the first 12 hex digits of the older file's digest.
    if (!updates::ValidFileName(patch_name))
      patch_name = name.substr(0, 40) + ".from-" + older_digest->sha256.substr(0, 12) + ".patch";
    std::string dest = (fs::path(outDir) / version / patch_name).string();
    auto patch = MakeBeside(dest, [&](const std::string& tmp) {
      return kestrel::release::Patch(older, e.source, tmp, level);
    });
    if (!patch) throw kestrel::Wrap("make a patch from " + older, patch.error());
    // Every patch is judged against the same baseline; a patch that is kept does not raise the bar
    // for the next one.
    bool worth = patch->size < cheapest;
    std::printf("  patch from %s: %s%s\n", older_version.c_str(), Bytes(patch->size).c_str(),
                worth ? "" : " (not listed: no smaller than the compressed file)");
    if (!worth) {
      ::unlink(dest.c_str());
      continue;
    }
    // Keyed by the digest of the older file, not by its version, so the key says which installed
    // bytes the patch applies to.
    f.Patches[older_digest->sha256] =
        updates::Blob{version + "/" + patch_name, patch->size, patch->sha256};
    ++listed;
  }
  return listed;
}

// CheckNotesDrawable warns on standard error when the note has characters that no face built
// into the launcher can draw (the window shows its missing glyph for each); strict refuses
// such a note instead.
void CheckNotesDrawable(const std::string& notes, bool strict) {
  // Lists at most the first ten undrawable characters as U+ code points of at least four hex
  // digits, then ", ..." when there are more. The message counts all of them.
  const std::vector<char32_t> missing = kestrel::gfx::Undrawable(notes);
  if (missing.empty()) return;
  std::string list;
  for (size_t i = 0; i < missing.size() && i < 10; ++i) {
    if (i > 0) list += ", ";
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(missing[i]));
    list += code;
  }
  if (missing.size() > 10) list += ", ...";
  std::string msg = kestrel::Sprintf(
      "the notes have %zu character%s no built-in face can draw (%s); the launcher shows a box "
      "for each",
      missing.size(), missing.size() == 1 ? "" : "s", list.c_str());
  // With -strict-notes the same message ends the command with exit status 1 before anything is
  // written.
  if (strict) throw Error::New(msg + " (-strict-notes)");
  std::fprintf(stderr, "release: warning: %s\n", msg.c_str());
}

// Works in order: flags, then hashing of the sources, the list's rules, the notes and the size
// limit, all before anything is written. Then it makes the folder, the compressed copies and
// patches, and the copies of the files. manifest.json is written last and the old signature is
// removed.
int MakeManifest(const Parsed& p) {
  if (!p.args.empty()) throw UsageError{"manifest takes no arguments, only flags"};
  updates::Manifest m;
  // An empty "-version=" passes the presence check here and is left to the list's rules.
  m.Version = p.get("version");
  if (!p.has("version")) throw UsageError{"manifest needs -version V"};
  std::string out = p.get("out");
  if (out.empty()) throw UsageError{"manifest needs -out DIR"};
  if (p.has("released")) {
    auto t = updates::ParseTime(p.get("released"));
    if (!t) throw UsageError{"-released: " + t.error().message()};
    // The list states the time in UTC, which has to be a four-digit year as well.
    if (!updates::ParseTime(updates::FormatTime(*t))) {
      throw UsageError{"-released: " + kestrel::Quote(p.get("released")) +
                       " lies outside the years 0000 to 9999 in UTC"};
    }
    m.Released = *t;
  } else {
    // Whole seconds, the same precision as Now().
    m.Released = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  }
  m.Server = p.get("server");
  m.Mirrors = p.all("mirror");
  if (p.has("rollout")) {
    const std::string& text = p.get("rollout");
    int n = 0;
    // The whole text must be a decimal number: "50%", "50 " and "+50" are refused here.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size())
      throw UsageError{"-rollout wants a whole percentage, not " + kestrel::Quote(text)};
    m.Rollout = n;
  }
  if (p.has("notes")) {
    // Read with room for the longest note in four-byte characters; Check counts characters.
    auto notes = ReadWhole(p.get("notes"), 4 * updates::MaxNotes + 4096);
    if (!notes) throw notes.error();
    // The note is trimmed before the list's rules count its characters.
    m.Notes = std::string(updates::TrimSpace(*notes));
  }
  if (p.all("file").empty() && p.all("client25d").empty()) {
    throw UsageError{"manifest needs at least one -file or -client25d"};
  }
  if (!p.all("client25d").empty() && !p.has("pack")) throw UsageError{"-client25d needs -pack"};
  if (p.has("pack") && p.all("client25d").empty()) throw UsageError{"-pack needs -client25d"};
  if (!p.all("launcher").empty() && !p.has("launcher-version")) {
    throw UsageError{"-launcher needs -launcher-version"};
  }
  // The default applies only when -previous is given; without it no patches are made.
  int patch_count = 3;
  if (p.has("patches")) {
    if (!p.has("previous")) throw UsageError{"-patches needs -previous"};
    std::string n = p.get("patches");
    char* end = nullptr;
    long v = std::strtol(n.c_str(), &end, 10);
    // strtol skips leading white space, so " 3" is accepted, while "3x", "" and "17" are refused.
    if (n.empty() || *end != '\0' || v < 0 || v > 16)
      throw UsageError{"-patches wants a count from 0 to 16, not " + kestrel::Quote(n)};
    patch_count = int(v);
  }

  std::vector<Entry> entries;
  // "windows-amd64" gives "client-windows-amd64.exe"; other platforms get no extension.
  auto name_for = [](const std::string& stem, const std::string& platform) {
    std::string n = stem + "-" + platform;
    if (platform.starts_with("windows-")) n += ".exe";
    return n;
  };
  // Adds PLATFORM=PATH values of a flag to a table.
  auto add_table = [&](const std::string& flag, const std::string& stem, updates::FileTable& t) {
    for (const auto& v : p.all(flag)) {
      auto [platform, path] = PlatformPath(flag, v);
      auto [it, added] = t.try_emplace(platform);
      if (!added) throw UsageError{"-" + flag + " " + platform + " given twice"};
      it->second.File = m.Version + "/" + name_for(stem, platform);
      entries.push_back({path, &it->second});  // map entries stay where they are
    }
  };
  add_table("file", "client", m.Client);
  if (p.has("pack")) {
    // The pack's entry goes in after the 2.5D engine files, so they are hashed and copied in that
    // order.
    m.Client25D.emplace();
    add_table("client25d", "client25d", m.Client25D->Files);
    m.Client25D->Pack.File = m.Version + "/client.pck";
    entries.push_back({p.get("pack"), &m.Client25D->Pack});
  }
  if (p.has("launcher-version")) {
    m.Launcher.emplace();
    m.Launcher->Version = p.get("launcher-version");
    add_table("launcher", "launcher", m.Launcher->Files);
  }

  // First pass: sizes and digests, then the launcher's rules, before anything is written.
  for (auto& e : entries) {
    auto d = HashCopy(e.source, -1);
    if (!d) throw d.error();
    e.file->Size = d->size;
    e.file->SHA256 = d->sha256;
  }
  if (Error err = m.Check()) throw err;
  CheckNotesDrawable(m.Notes, p.has("strict-notes"));
  // Used twice: once before anything is written, and again after compressed copies and patches
  // have grown the list. The second result is the text that gets written.
  auto check_size = [&] {
    std::string json = updates::ManifestJSON(m);
    if (json.size() > updates::MaxListSize) {
      throw Errorf("the list would be %zu bytes; the launcher reads at most %zu", json.size(),
                   updates::MaxListSize);
    }
    return json;
  };
  check_size();
  std::vector<std::string> earlier;
  if (p.has("previous")) {
    // The -out folder of a first release has no history yet; any other folder must be readable.
    std::error_code missing;
    // A missing folder is allowed only when -previous names the -out folder itself (compared after
    // lexical normalization, so "u/./x" equals "u/x") and that folder does not exist yet. Any
    // other missing -previous folder fails in EarlierReleases.
    bool first =
        fs::path(p.get("previous")).lexically_normal() == fs::path(out).lexically_normal() &&
        !fs::exists(out, missing);
    if (!first) earlier = EarlierReleases(p.get("previous"), m.Version, patch_count);
  }

  std::error_code ec;
  fs::path dir = fs::path(out) / m.Version;
  // An existing folder is fine; only a real failure to create it is reported.
  fs::create_directories(dir, ec);
  if (ec) throw Errorf("create %s: %s", dir.c_str(), kestrel::LowerFirst(ec.message()).c_str());
  if (p.has("previous")) {
    // Compressed copies and patches, written beside where the files go and listed with them.
    int patches = 0;
    for (const auto& e : entries)
      patches += MakeWays(e, m.Version, out, p.get("previous"), earlier);
    std::string from;
    for (const auto& v : earlier) from += (from.empty() ? "" : ", ") + v;
    std::printf("release %s: %d patch%s listed, from the earlier releases %s\n", m.Version.c_str(),
                patches, patches == 1 ? "" : "es", earlier.empty() ? "(none)" : from.c_str());
    for (const auto& e : entries) {
      // Each entry's compressed copy and patches are checked against the release version before
      // the final list is made.
      if (Error err = e.file->checkWays(m.Version)) throw err;
    }
  }
  std::string json = check_size();

  // Lay the files out under DIR/V/, checking each copy against the first pass.
  for (const auto& e : entries) {
    std::string dest = (fs::path(out) / e.file->File).string();
    auto tmp = TempBeside(dest, 0644);
    if (!tmp) throw tmp.error();
    auto [fd, name] = *tmp;
    auto d = HashCopy(e.source, fd);
    // close is checked because a delayed write error may only show there.
    bool closed = ::close(fd) == 0;
    Error failure;
    if (!d)
      failure = d.error();
    else if (!closed)
      failure = Error::New(SysError("write", name, errno));
    else if (d->size != e.file->Size || d->sha256 != e.file->SHA256) {
      failure = Errorf("%s changed while it was being copied", e.source.c_str());
    } else if (::chmod(name.c_str(), 0644) != 0 || ::rename(name.c_str(), dest.c_str()) != 0) {
      failure = Error::New(SysError("move into place", dest, errno));
    }
    if (failure) {
      ::unlink(name.c_str());
      throw failure;
    }
  }
  // The list is written only after every file it names is in place, so it never points at a
  // missing file.
  std::string list = (fs::path(out) / "manifest.json").string();
  if (Error err = WriteReplacing(list, json, 0644)) throw err;
  std::string sig = list + ".sig";
  // The old signature signs other bytes, so it is removed; a missing one is fine.
  if (::unlink(sig.c_str()) != 0 && errno != ENOENT)
    throw Error::New(SysError("remove", sig, errno));
  std::printf("release %s: wrote %s listing %zu file%s\n", m.Version.c_str(), list.c_str(),
              entries.size(), entries.size() == 1 ? "" : "s");
  return 0;
}

// Commands that work on one list take exactly one argument, its path.
std::string OneArg(const Parsed& p, const char* cmd) {
  if (p.args.size() != 1) throw UsageError{std::string(cmd) + " takes one argument, the list"};
  return p.args[0];
}

// ParseDuration reads "30d", "12h", "1d12h", "90m", "45s": whole numbers with a unit each.
std::chrono::seconds ParseDuration(const std::string& text) {
  using namespace std::chrono;
  seconds total{0};
  std::size_t i = 0;
  auto bad = [&] {
    return UsageError{"-expires wants a duration such as 30d, 12h or 1d12h, not " +
                      kestrel::Quote(text)};
  };
  if (text.empty()) throw bad();
  // Each part is a number followed by a unit, and parts add up: "1d12h" is 86400 + 43200 = 129600
  // seconds. A number with no unit after it ("30") or a negative number is refused.
  while (i < text.size()) {
    std::int64_t n = 0;
    auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), n);
    if (ec != std::errc() || end == text.data() + i || end == text.data() + text.size() || n < 0)
      throw bad();
    i = std::size_t(end - text.data());
    std::int64_t unit = 0;
    switch (text[i++]) {
      case 'd':
        unit = 86400;
        break;
      case 'h':
        unit = 3600;
        break;
      case 'm':
        unit = 60;
        break;
      case 's':
        unit = 1;
        break;
      default:
        throw bad();
    }
    // Past a hundred years an expiry means nothing; it also keeps the sum far from overflow.
    if (n > 36500LL * 86400 / unit) throw bad();
    total += seconds{n * unit};
  }
  // The sum must be over zero and at most 36500 days: "0d" and "36500d1s" are both refused.
  if (total <= seconds{0} || total > seconds{36500LL * 86400}) throw bad();
  return total;
}

// The current time in whole seconds, used both to set expiry and to check freshness.
updates::Time Now() {
  return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

// WithExpiry sets the list's "expires" in its JSON text, leaving every other member as it is
// (also members this tool does not know), and checks the result with the launcher's rules.
Result<std::string> WithExpiry(const std::string& list, updates::Time expires) {
  // The list is parsed, edited and written out again with two-space indentation, so its bytes
  // change, not just the expiry. It is then read back and checked as the launcher would read it.
  auto v = kestrel::jsonread::Parse(list);
  if (!v) return Fail(v.error());
  if (!v->is_object()) return Fail(Error::New("the list isn't a JSON object"));
  // Members are matched without regard to case: drop every spelling of "expires".
  for (auto it = v->begin(); it != v->end();) {
    if (kestrel::jsonread::FoldName(it.key()) == kestrel::jsonread::FoldName("expires"))
      it = v->erase(it);
    else
      ++it;
  }
  (*v)["expires"] = updates::FormatTime(expires);
  std::string out =
      v->dump(2, ' ', false, kestrel::jsonread::Value::error_handler_t::replace) + "\n";
  auto m = updates::ReadManifest(out);
  if (!m) return Fail(m.error());
  if (Error err = m->Check()) return Fail(err);
  if (out.size() > updates::MaxListSize)
    return Fail(Errorf("the list would be %zu bytes; the launcher reads at most %zu", out.size(),
                       updates::MaxListSize));
  return out;
}

// SignAndWrite signs list with the private key file and writes the list (when rewrite) and
// then its signature. Returns the public key.
updates::Key SignAndWrite(const std::string& list_path, const std::string& list,
                          const std::string& key, const std::string& sig_path, bool rewrite,
                          const updates::Key* must_match) {
  // The seed is used twice, to sign and to derive the public key, then wiped before any error from
  // either is thrown.
  auto seed = ReadPrivateKey(key);
  if (!seed) throw seed.error();
  auto text = updates::SignatureText(list, *seed);
  auto pub = updates::PublicKey(*seed);
  Cleanse(*seed);
  if (!text) throw text.error();
  if (!pub) throw pub.error();
  // Resign passes the key it verified the old signature with; the key derived here has to be the
  // same one.
  if (must_match && *must_match != *pub) throw Error::New("internal: key changed");
  // The new signature is checked before any file is touched, so a bad signature never replaces a
  // good one on disk.
  auto check = updates::Verify(list, *text, {*pub});
  if (!check) throw kestrel::Wrap("the new signature does not verify", check.error());
  // The old signature goes first, so that a list is never left beside a signature of other bytes.
  if (rewrite) {
    if (::unlink(sig_path.c_str()) != 0 && errno != ENOENT)
      throw Error::New(SysError("remove", sig_path, errno));
    if (Error err = WriteReplacing(list_path, list, 0644)) throw err;
  }
  if (Error err = WriteReplacing(sig_path, *text, 0644)) throw err;
  return *pub;
}

// Without -expires the list is signed exactly as read and the file is left alone, but it must
// still be fresh. With -expires the list gets a new expiry and is rewritten before signing.
int SignList(const Parsed& p) {
  std::string list_path = OneArg(p, "sign");
  std::string key = p.get("key");
  if (key.empty()) throw UsageError{"sign needs -key FILE"};
  std::string sig_path = p.has("sig") ? p.get("sig") : list_path + ".sig";
  std::optional<std::chrono::seconds> lifetime;
  // A bad duration is reported as a malformed command line before any file is read.
  if (p.has("expires")) lifetime = ParseDuration(p.get("expires"));

  auto list = ReadWhole(list_path, updates::MaxListSize);
  if (!list) throw list.error();
  auto m = updates::ReadManifest(*list);
  if (!m) throw kestrel::Wrap(list_path, m.error());
  if (Error err = m->Check()) throw kestrel::Wrap(list_path, err);
  if (lifetime) {
    auto edited = WithExpiry(*list, Now() + *lifetime);
    if (!edited) throw kestrel::Wrap(list_path, edited.error());
    *list = std::move(*edited);
  } else if (Error err = updates::CheckFresh(*m, Now())) {
    // A list that fails the freshness check points the publisher to -expires.
    throw kestrel::Wrap(list_path, Error::New(err.message() + "; sign it with -expires"));
  }
  auto pub = SignAndWrite(list_path, *list, key, sig_path, lifetime.has_value(), nullptr);
  std::printf("signed %s (release %s) with key %s: wrote %s\n", list_path.c_str(),
              m->Version.c_str(), updates::EncodeKey(pub).c_str(), sig_path.c_str());
  return 0;
}

// Refreshes the expiry of a list already signed by this key and signs it again; nothing in the
// list but "expires" changes.
int ResignList(const Parsed& p) {
  std::string list_path = OneArg(p, "resign");
  std::string key = p.get("key");
  if (key.empty()) throw UsageError{"resign needs -key FILE"};
  if (!p.has("expires")) throw UsageError{"resign needs -expires DURATION"};
  auto lifetime = ParseDuration(p.get("expires"));
  std::string sig_path = p.has("sig") ? p.get("sig") : list_path + ".sig";

  auto list = ReadWhole(list_path, updates::MaxListSize);
  if (!list) throw list.error();
  auto sig = ReadWhole(sig_path, updates::MaxSignatureSize);
  if (!sig) throw sig.error();
  // Only a list this key signed is signed again: a job that refreshes whatever lies on the
  // server must not bless a list someone else put there.
  auto seed = ReadPrivateKey(key);
  if (!seed) throw seed.error();
  auto pub = updates::PublicKey(*seed);
  Cleanse(*seed);
  if (!pub) throw pub.error();
  // Checked against this key alone, so a list signed by any other key is refused even if launchers
  // would trust that key.
  auto m = updates::Verify(*list, *sig, {*pub});
  if (!m) throw kestrel::Wrap(list_path, m.error());
  updates::Time expires = Now() + lifetime;
  auto edited = WithExpiry(*list, expires);
  if (!edited) throw kestrel::Wrap(list_path, edited.error());
  // The verified key is passed in so SignAndWrite confirms it signs with the same key.
  SignAndWrite(list_path, *edited, key, sig_path, true, &*pub);
  // The release version comes from the old list, which has the same version since only the expiry
  // changed.
  std::printf("signed %s (release %s) again, expiring %s: wrote %s\n", list_path.c_str(),
              m->Version.c_str(), updates::FormatTime(expires).c_str(), sig_path.c_str());
  return 0;
}

int VerifyList(const Parsed& p) {
  std::string list_path = OneArg(p, "verify");
  std::string keys_path = p.get("keys");
  if (keys_path.empty()) throw UsageError{"verify needs -keys FILE"};
  std::string sig_path = p.has("sig") ? p.get("sig") : list_path + ".sig";

  // The trusted keys text may be up to 1 MiB; the list and the signature are read with the
  // launcher's own limits.
  auto keys_text = ReadWhole(keys_path, 1 << 20);
  if (!keys_text) throw keys_text.error();
  auto list = ReadWhole(list_path, updates::MaxListSize);
  if (!list) throw list.error();
  auto sig = ReadWhole(sig_path, updates::MaxSignatureSize);
  if (!sig) throw sig.error();
  auto m = updates::Verify(*list, *sig, updates::KeysFromText(*keys_text));
  if (!m) throw m.error();
  // An expired list fails here, after its signature has been checked.
  if (Error err = updates::CheckFresh(*m, Now())) throw err;
  if (p.has("files")) {
    // For a bare "manifest.json" the parent is empty, so files are looked for under the current
    // directory.
    fs::path dir = fs::path(list_path).parent_path();
    std::vector<std::pair<std::string, const updates::File*>> files;
    for (const auto& [platform, f] : m->Client) files.push_back({"client " + platform, &f});
    if (m->Client25D) {
      for (const auto& [platform, f] : m->Client25D->Files)
        files.push_back({"2.5D client " + platform, &f});
      files.push_back({"2.5D client's pack", &m->Client25D->Pack});
    }
    if (m->Launcher) {
      for (const auto& [platform, f] : m->Launcher->Files)
        files.push_back({"launcher " + platform, &f});
    }
    // Only the listed files themselves are checked, not their compressed copies or patches; the
    // first mismatch ends the command with exit status 1.
    for (const auto& [what, f] : files) {
      std::string path = (dir / f->File).string();
      auto d = HashCopy(path, -1);
      if (!d) throw kestrel::Wrap(what, d.error());
      if (d->size != f->Size) {
        throw Errorf("%s: %s is %lld bytes, not the %lld listed", what.c_str(), path.c_str(),
                     static_cast<long long>(d->size), static_cast<long long>(f->Size));
      }
      if (d->sha256 != f->SHA256) {
        throw Errorf("%s: %s isn't the file listed (its SHA-256 differs)", what.c_str(),
                     path.c_str());
      }
    }
  }
  std::printf("%s: release %s, signed by a release key and valid\n", list_path.c_str(),
              m->Version.c_str());
  return 0;
}

// One subcommand: its name, the flags it accepts, and the function that runs it and returns the
// exit status.
struct Command {
  const char* name;
  std::vector<Flag> flags;
  int (*run)(const Parsed&);
};

// Picks the command from the first word, parses the rest with that command's flags, and turns
// thrown UsageError into status 2 and Error into status 1.
int Main(int argc, char** argv) {
  const std::vector<Command> commands = {
      {"keygen", {{"out"}, {"force", true}}, Keygen},
      {"pubkey", {{"key"}}, Pubkey},
      {"manifest",
       {{"version"},
        {"out"},
        {"released"},
        {"server"},
        {"file", false, true},
        {"client25d", false, true},
        {"pack"},
        {"launcher-version"},
        {"launcher", false, true},
        {"notes"},
        {"previous"},
        {"patches"},
        {"mirror", false, true},
        {"rollout"},
        {"strict-notes", true}},
       MakeManifest},
      {"sign", {{"key"}, {"sig"}, {"expires"}}, SignList},
      {"resign", {{"key"}, {"sig"}, {"expires"}}, ResignList},
      {"verify", {{"keys"}, {"sig"}, {"files", true}}, VerifyList},
  };
  // The message is escaped before printing, then the full usage text follows on standard error;
  // the status is 2.
  auto usage_fail = [](const std::string& msg) {
    std::fprintf(stderr, "release: %s\n\n%s", kestrel::Escape(msg).c_str(), kUsage);
    return 2;
  };
  if (argc < 2) return usage_fail("no command given");
  std::string cmd = argv[1];
  // These help words count only as the first word; after a command name, help goes through
  // ParseFlags.
  if (cmd == "-h" || cmd == "-help" || cmd == "--help" || cmd == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const Command* command = nullptr;
  for (const auto& c : commands) {
    if (cmd == c.name) command = &c;
  }
  if (!command) return usage_fail("unknown command " + kestrel::Quote(cmd));
  // Flags start after the command name.
  auto parsed = ParseFlags(std::vector<std::string>(argv + 2, argv + argc), command->flags);
  if (!parsed) return usage_fail(parsed.error().message());
  // Help is shown only when the whole line parses: an unknown flag anywhere fails first, even
  // after -h.
  if (parsed->help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  try {
    int status = command->run(*parsed);
    // Flushing standard output here catches a write failure, such as a closed pipe, as exit status
    // 1 even when the command itself succeeded.
    if (std::fflush(stdout) != 0) {
      std::fprintf(stderr, "release: write standard output: %s\n",
                   kestrel::SystemText(errno).c_str());
      return 1;
    }
    return status;
  } catch (const UsageError& e) {
    return usage_fail(e.message);
  } catch (const Error& e) {
    // Failure messages are escaped before they reach standard error.
    std::fprintf(stderr, "release: %s\n", kestrel::Escape(e.message()).c_str());
    return 1;
  }
}

}  // namespace

// All work is done in Main, whose result is the exit status.
int main(int argc, char** argv) {
  return Main(argc, argv);
}
