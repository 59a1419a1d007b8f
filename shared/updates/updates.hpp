// The release list ("manifest.json"), release keys and signed lists. Shared by the launcher's
// updater (client/updater) and the publisher's tool (tools/release), so both apply one set of
// rules.
//
// Nothing here throws: failures are kestrel::Error values (shared/errors). The messages are part
// of the launcher's interface (it shows them), so they must not change.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/errors/errors.hpp"

namespace kestrel::updates {

// ---------------------------------------------------------------------------------------------
// Release list
// ---------------------------------------------------------------------------------------------

// A point in time, UTC, to the microsecond. The zero point is the first instant of year 1, UTC
// (what a missing "released" member leaves); a default Manifest has Released == ZeroTime.
using Time = std::chrono::sys_time<std::chrono::microseconds>;
inline constexpr Time ZeroTime{std::chrono::sys_days{std::chrono::year{1} / 1 / 1}};

// Largest size a listed file may have: 256 MiB.
inline constexpr std::int64_t MaxFileSize = 268435456;

// Blob, a file the server holds in place of a listed file: its Zstandard-compressed copy, or a
// patch that rebuilds it from an older file. JSON: {"file": ..., "size": ..., "sha256": ...}.
struct Blob {
  std::string File;       // "<release version>/<file name>", relative to the update address
  std::int64_t Size = 0;  // exact size in bytes
  std::string SHA256;     // 64 lower-case hexadecimal digits

  // check: the same rules and messages as File::check.
  Error check(std::string_view release) const;
  friend bool operator==(const Blob&, const Blob&) = default;
};

// File, one downloadable file. JSON: {"file": ..., "size": ..., "sha256": ...}, and optionally
// "zst" (a Blob) and "patches" (a table from an older file's SHA-256 to a Blob). Launchers that
// ignore unknown members download the file itself, as before.
struct File {
  std::string File;         // "<release version>/<file name>", relative to the update address
  std::int64_t Size = 0;    // exact size in bytes
  std::string SHA256;       // 64 lower-case hexadecimal digits
  std::optional<Blob> Zst;  // "zst": the file compressed whole (left out when absent)
  std::map<std::string, Blob> Patches;  // "patches": older file's SHA-256 -> patch from it

  // check validates this entry against release version `release`. The compressed copy and the
  // patches are not part of it: a launcher that finds one of them wrong downloads the file
  // itself (see checkWays). Messages carry no module prefix: "file %q isn't a file of release
  // %s", "file %q is %d bytes", "file %q has no SHA-256".
  Error check(std::string_view release) const;
  // checkWays validates the compressed copy and the patches with Blob::check, and that each
  // table key is a SHA-256 other than the file's own: the first failure, none when all are fine.
  // "zst: ...", "patch from %q isn't from a SHA-256", "patch from %q: ...".
  Error checkWays(std::string_view release) const;
};
bool operator==(const File& a, const File& b);

// PatchWindowLog: the largest window, as a power of two, that a Zstandard frame rebuilding a file
// of size bytes may use, with an older file of olderSize bytes as its reference (0: none). It
// covers the older file and the new one together (what a patch needs to reach anywhere in the
// older file) and never more than 1 GiB. The publisher makes frames within it; the launcher
// refuses frames that ask for more.
int PatchWindowLog(std::int64_t olderSize, std::int64_t size);

// A table from platform string (e.g. "darwin-amd64") to File. Sorted by platform.
using FileTable = std::map<std::string, File>;

// The list's "launcher" section (not the launcher window's own record of the same name).
struct Launcher {
  std::string Version;  // "version": the launcher version shipped with this release
  FileTable Files;      // "files": the launcher's files per platform
  friend bool operator==(const Launcher&, const Launcher&) = default;
};

// The list's "client25d" section: the 2.5D client.
struct Client25D {
  FileTable Files;  // "files": the engine executable per platform
  File Pack;        // "pack": the data pack, one for all platforms
  friend bool operator==(const Client25D&, const Client25D&) = default;
};

// Largest release note, in characters (code points).
inline constexpr std::size_t MaxNotes = 2000;
// Most mirrors a list may name.
inline constexpr std::size_t MaxMirrors = 8;

// Manifest, the release list. JSON members in this order: "version", "released", "server"
// (left out when empty), "client", "launcher" (left out when absent), "client25d" (left out
// when absent), "notes" (left out when empty), "mirrors" (left out when empty), "expires" and
// "rollout" (left out when absent). Launchers that ignore unknown members read a list with any of
// the optional members as before.
struct Manifest {
  std::string Version;
  Time Released = ZeroTime;
  std::string Server;
  FileTable Client;
  std::optional<updates::Launcher> Launcher;
  std::optional<updates::Client25D> Client25D;
  std::string Notes;  // a short release note for the launcher's window; signed with the list
  // Base addresses the files are fetched from instead of the update address (https, or local
  // http); the list and its signature always come from the update address.
  std::vector<std::string> Mirrors;
  std::optional<Time> Expires;  // past this instant the list is refused (see CheckFresh)
  std::optional<int> Rollout;   // percentage of installations the release is offered to, 1..100

  // Check validates the whole list: version, release time, server, client files, the 2.5D
  // client, the launcher section, the notes, the mirrors, the expiry, the rollout, in that order.
  // The first failure is returned, none when valid. Changes nothing. Notes: "updates: the notes
  // aren't valid UTF-8", "updates: the notes are %d characters; at most 2000".
  Error Check() const;

  friend bool operator==(const Manifest&, const Manifest&) = default;
};

// CheckMirrors: at most 8 base addresses, each https (or http on a local address, as the update
// address may be), without user information, query or fragment, none listed twice (compared
// with the scheme and host in lower case and a final "/").
Error CheckMirrors(const std::vector<std::string>& mirrors);

// MirrorBase: the mirror's address as files are appended to it (with a final "/").
std::string MirrorBase(std::string_view mirror);

// CheckFresh refuses a list that has expired by the clock reading now: "updates: the release list
// expired on %s" (its expiry in RFC 3339). A list without "expires" is fresh.
Error CheckFresh(const Manifest& m, Time now);

// UTF8Length: the number of code points of a valid UTF-8 text (shortest forms, no surrogates),
// or -1 when the text isn't valid UTF-8.
std::int64_t UTF8Length(std::string_view text);

// ValidVersion: the text matches "^[0-9]{1,6}(\.[0-9]{1,6}){0,3}$".
bool ValidVersion(std::string_view version);
// ValidFileName: the text matches "^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$".
bool ValidFileName(std::string_view name);
// ValidDigest: the text matches "^[0-9a-f]{64}$".
bool ValidDigest(std::string_view digest);
// URLText: every byte of the text may stand in a URL unescaped (no control character, space or
// byte outside printable ASCII, nor any of "\"<>\\^`{|}").
bool URLText(std::string_view text);

// Newer: release version a is newer than b (numeric, position by position; "1.10" > "1.9",
// "1.2" == "1.2.0"; b empty: true exactly when a is not empty; a empty: false). A strict order
// for any texts, release versions or not.
bool Newer(std::string_view a, std::string_view b);

// IsLocal: the address is a URL with a scheme and an authority, without user information,
// whose host is "localhost" in any case or a loopback IP literal (127.0.0.0/8, ::1, or
// ::ffff:127.x.y.z; an IPv6 literal in brackets and without a zone). Anything that does not parse
// as such a URL is not local.
bool IsLocal(std::string_view address);

// ReadManifest reads a release list from JSON bytes with the lenient rules: member names
// matched without regard to case, unknown members ignored, null leaves a member unset,
// wrong types are errors, "released" is an RFC 3339 date-time text. Does NOT apply Check and
// does not check a signature (Verify does both). Errors start with "json: ".
Result<Manifest> ReadManifest(std::string_view json);

// ManifestJSON writes the list as indented JSON (members in the order of the record's fields,
// "released" in RFC 3339 UTC with "Z"), ending in a line break. ReadManifest(ManifestJSON(m)) == m.
std::string ManifestJSON(const Manifest& m);

// RFC 3339 date-time text <-> Time. ParseTime accepts "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+hh:mm|
// -hh:mm)", "T" and "Z" also in lower case (fraction truncated to microseconds; no leap second);
// FormatTime writes UTC with "Z" and the fraction only when not zero, e.g. "2026-12-01T10:00:00Z".
// ParseTime refuses a time whose UTC year lies outside 0000 to 9999, so that
// ParseTime(FormatTime(t)) == t for every t it accepts.
Result<Time> ParseTime(std::string_view text);
std::string FormatTime(Time t);

// ---------------------------------------------------------------------------------------------
// Release keys and signed lists
// ---------------------------------------------------------------------------------------------

using Bytes = std::vector<std::uint8_t>;
// A release public key: the 32 raw bytes of an Ed25519 public key. (Verify skips keys of any
// other length.)
using Key = Bytes;

inline constexpr std::size_t KeySize = 32;
inline constexpr std::size_t SignatureSize = 64;
inline constexpr std::size_t SeedSize = 32;  // an Ed25519 private key (RFC 8032 seed)

// Download limits of the two files (the updater's fetch); Verify itself does not enforce them.
inline constexpr std::size_t MaxListSize = 65536;
inline constexpr std::size_t MaxSignatureSize = 1024;

// DecodeKey: trim white space, decode standard base64 with padding, exactly 32 bytes; else
// "updates: not a release public key".
Result<Key> DecodeKey(std::string_view text);

// KeysFromText: the keys of a trusted keys text: split at line breaks ("\n", "\r\n" or "\r"),
// drop what follows the first "#", DecodeKey the rest, keep what decodes, skip everything else
// (comments, blank lines, malformed keys) silently. The updater's ReleaseKeys() is
// KeysFromText(TrustedKeysText).
std::vector<Key> KeysFromText(std::string_view text);

// WithoutRevoked: keys less every key that revoked lists. A signature by a revoked key never
// counts, even when a build lists the same key as trusted too, so revoked keys are dropped
// before any signature is checked.
std::vector<Key> WithoutRevoked(std::vector<Key> keys, const std::vector<Key>& revoked);

// Verify: check the detached signature over the exact list bytes with the keys in order, then
// read the list (ReadManifest) and Check it. Messages: "updates: no release key to check
// against", "updates: the signature isn't one", "updates: the list isn't signed by the release
// key", "updates: read the list: %w", or Check's message unchanged.
Result<Manifest> Verify(std::string_view list, std::string_view signature,
                        const std::vector<Key>& keys);

// --- Publishing (tools/release) and tests ---

// A new Ed25519 key pair. Private is the 32-byte seed: keep it secret, never log it.
struct KeyPair {
  Key Public;
  Bytes Private;
};
Result<KeyPair> GenerateKey();
// The public key of a 32-byte private seed.
Result<Key> PublicKey(const Bytes& seed);
// Sign: the 64-byte Ed25519 signature (plain, RFC 8032) of message under the seed.
Result<Bytes> Sign(std::string_view message, const Bytes& seed);
// SignatureText: the signature file's content: base64 of Sign(...) and a line break.
Result<std::string> SignatureText(std::string_view message, const Bytes& seed);

// EncodeKey: a public key in the trusted keys text form (44 characters of base64, no line break).
std::string EncodeKey(const Key& key);

// The private key file: PKCS#8 PEM ("-----BEGIN PRIVATE KEY-----"), as openssl writes it, so
// `openssl pkey` can read it too. DecodePrivateKey accepts only Ed25519 keys and returns the seed;
// its errors never contain key material.
std::string EncodePrivateKey(const Bytes& seed);
Result<Bytes> DecodePrivateKey(std::string_view pem);

// Standard base64 (RFC 4648 alphabet, "=" padding). Base64Decode is strict: padding required,
// no other alphabet, no spaces, and the unused bits of the last character must be zero. Line
// breaks are skipped wherever they stand, as standard decoders do, so a wrapped signature
// file still reads. Error "illegal base64 data".
std::string Base64Encode(std::string_view data);
Result<Bytes> Base64Decode(std::string_view text);

// TrimSpace: the text without white space at both ends (ASCII white space and the Unicode
// space characters).
std::string_view TrimSpace(std::string_view s);

// SHA-256. Sha256Hex gives 64 lower-case hexadecimal digits. Sha256 is the streaming form for
// files that are never held in memory: Write chunks, then HexSum.
std::string Sha256Hex(std::string_view data);
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void Write(const void* data, std::size_t n);
  void Write(std::string_view data) { Write(data.data(), data.size()); }
  // The digest of everything written so far, as 64 lower-case hexadecimal digits.
  std::string HexSum() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kestrel::updates
