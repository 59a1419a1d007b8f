// The installation manager: the per-user installation folder, fetching and installing a signed
// release over HTTPS, and starting the installed game client.
//
// Folder layout (under Dir): "current" and "highest" (version texts, replaced by renaming a
// temporary ".current-" or ".highest-" followed by random characters), "versions/<V>/client" and,
// for the 2.5D client, "versions/<V>/client.pck", "versions/<V>/manifest.json" and ".sig" (the
// signed list the version was installed from), "versions/<V>/verified" (the client's file as it
// was when its SHA-256 was last checked), "versions/<V>/.download-" followed by a file's listed
// SHA-256 (a download in progress, continued by the next attempt), "launcher/" (newer launchers,
// see InstallLauncher), "server" (the game server of the current version, written by the
// launcher like the other state files), "launcher.log" (and ".1"), "client.log" and
// "client.log.1", "update.lock", which an install holds so that two launchers never install at
// once, "installation-id" (a random id made on first use: it picks the first mirror and the
// rollout bucket) and "list-expires" (the expiry of the last accepted list that had one; while it
// exists, lists without an expiry are refused). Links are never followed inside the folder: a
// link in the place of a file or version folder of ours is treated as damage.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/buildinfo/buildinfo.hpp"
#include "shared/context/context.hpp"
#include "shared/errors/errors.hpp"
#include "shared/updates/updates.hpp"

namespace kestrel::updater {

// Report: where an update stands. Sent as bytes reach the disk and whenever the state changes
// (a resumed file, a wait before a retry, a wait for another launcher).
struct Report {
  std::int64_t done = 0;       // bytes of the whole update on disk, kept partial bytes included
  std::int64_t total = 0;      // bytes of the whole update
  std::int64_t resumedAt = 0;  // > 0: this attempt continues the update from this many bytes
  int retry = 0;               // 0 for the first attempt, n for the n-th retry
  int retries = 0;             // how many retries may follow a transient failure
  double retryIn = 0;          // > 0: seconds left before the next retry starts
  bool waiting = false;        // another launcher holds the installation folder
  bool serverAsked = false;    // the wait before the retry is one the server asked for (429, or
                               // a Retry-After)
  // A repair: while checkingFiles, done and total count the bytes of the installed files read so
  // far; afterwards they count the bytes downloaded again. files is how many the version has,
  // broken how many of them were damaged or missing (known once checkingFiles is false).
  bool checkingFiles = false;
  int files = 0;
  int broken = 0;
  // Bytes of the update's files in full; more than total while patches or compressed copies
  // are downloaded in their place (0: not known, the same as total).
  std::int64_t whole = 0;
};

// Progress receives each report, on the thread that runs the update.
using Progress = std::function<void(const Report&)>;

// ErrOlder: the release list offers a version older than the installed one, or older than the
// newest release this launcher has seen (the floor). Recognised with kestrel::Is.
extern const Error ErrOlder;
// ErrNotOffered: the current version's files are no longer served, and the server lists a newer
// release. The message names both ("updater: 1.1.0 is no longer offered; update to 1.2.0").
extern const Error ErrNotOffered;
// OfferedInstead: the newer release an ErrNotOffered error names; "" for any other error.
std::string OfferedInstead(const Error& err);

// Limits of one exchange with the update server.
inline constexpr std::size_t MaxListSize = 65536;      // "manifest.json"
inline constexpr std::size_t MaxSignatureSize = 1024;  // "manifest.json.sig"
inline constexpr int MaxRedirects = 4;                 // followed per request
inline constexpr auto CheckTimeout = std::chrono::seconds(15);
// The most a state file ("current", "highest", "server", a record) is read to.
inline constexpr std::size_t MaxStateSize = 4096;
// launcher.log moves to launcher.log.1 once it has grown this big.
inline constexpr std::int64_t MaxLogSize = 1 << 20;

// The time limits of an update, in one place. A download is never failed for being long: only
// for a connection that cannot be made, or a stream that stops.
struct Limits {
  std::chrono::milliseconds check{CheckTimeout};  // the list and its signature together
  std::chrono::milliseconds connect{15000};       // setting up one file request
  std::chrono::milliseconds stall{30000};         // no byte of a file for this long
  // The waits before each retry of a transient failure (their count is the number of retries).
  std::vector<std::chrono::milliseconds> retryWaits{std::chrono::milliseconds(1000),
                                                    std::chrono::milliseconds(2000),
                                                    std::chrono::milliseconds(4000)};
  std::chrono::milliseconds longestRetryAfter{60000};  // a server's Retry-After is capped here
  std::chrono::milliseconds lockPoll{100};  // how often a waiting launcher tries the lock
  // The slow-retrieval rule: a mirror that delivers less than slowRate bytes a second, averaged
  // over slowWindow, is left for the next mirror while one is left to try.
  std::int64_t slowRate = 20000;
  std::chrono::milliseconds slowWindow{60000};
  bool sync = true;  // flush files and folders to disk before renames (off only to measure it)
};

// The product label: "Kestrelmark 2.5D" for the flavour "2.5d", else "Kestrelmark (2D)".
std::string Title(std::string_view kind);
// The installation folder's name: "Kestrelmark-2.5D" for the flavour "2.5d", else "Kestrelmark".
std::string DirName(std::string_view kind);
// ReleaseKeys: the trusted release keys built into the launcher (malformed lines are skipped),
// less the revoked keys built into it.
std::vector<updates::Key> ReleaseKeys();
// ConfigDir: the per-user configuration folder (macOS: ~/Library/Application Support; elsewhere
// $XDG_CONFIG_HOME when it is absolute, else ~/.config).
Result<std::string> ConfigDir();

// WriteStateFile replaces the small state file dir/name with text as the updater's own state
// files are: through a flushed, locked temporary, a rename and a flush of dir. Readers see the
// old or the new text, and a crash never leaves an empty file.
Error WriteStateFile(const std::string& dir, const std::string& name, const std::string& text);
// ReadStateFile reads a small state file whole (at most MaxStateSize bytes); a link or anything
// but a regular file is not read.
Result<std::string> ReadStateFile(const std::string& path);

// Settings that are normally fixed when the launcher is built; tests pass their own.
struct Options {
  std::string Launcher{buildinfo::LauncherVersion};
  std::string Kind{buildinfo::ClientFlavour};
  std::string DefaultURL{buildinfo::DefaultUpdatesURL};
  std::string KeysText{buildinfo::TrustedKeysText};
  std::string RevokedText{buildinfo::RevokedKeysText};  // keys whose signatures never count
  std::string Platform{buildinfo::Platform};
};

// Settings every request copies. Certificates are always checked against the system's
// authorities; CAFile, when set, trusts the certificates of that PEM file as well.
struct HTTPClient {
  std::string CAFile;
};

// ErrNoExpiry: a list without "expires" after this installation accepted one that had it.
extern const Error ErrNoExpiry;

// RolloutBucket: the installation's place, 0 to 99, in the rollout of a release version; the same
// for the same id and version on every run. A release with rollout R reaches buckets below R.
int RolloutBucket(std::string_view id, std::string_view version);
// MirrorStart: which of count mirrors an installation tries first, so that players spread.
std::size_t MirrorStart(std::string_view id, std::size_t count);

// The verdicts on the kept lists, kept while the lists stay as they were (kept.cpp).
struct KeptLists;

// One file to download: the listed entry and the path to install it at, and the installed
// version's file in the same place when it is there with its listed size (a patch may start
// from it).
struct get {
  updates::File file;
  std::string dest;
  std::string olderPath;    // empty: no older file
  std::string olderSHA256;  // its SHA-256, as the signed list kept beside it says
  std::string olderName;    // the older file in the log; empty: "<its folder's name>'s file"
};

class Updater {
 public:
  // New builds the record for the update address (empty: the default address). Creates nothing
  // on disk. Fails with "updater: where to install: %w" without a configuration folder.
  static Result<Updater> New(std::string_view address, const Options& options = {});

  std::string URL;                 // the update address
  std::string Dir;                 // the installation folder
  std::vector<updates::Key> Keys;  // trusted release keys
  std::string Platform;            // e.g. "darwin-amd64"
  std::string Launcher;            // the launcher's version as built, possibly empty
  std::string Kind;                // client flavour; "2.5d" for the 2.5D client
  // The running launcher's program file (links resolved; "" when unknown): InstallLauncher
  // takes a patch from it when the list has one, as game files take patches from the installed
  // version's.
  std::string Program;
  HTTPClient HTTP;
  Limits limits;
  // The local clock that list expiry is judged by; empty: the system clock. Tests set it.
  std::function<updates::Time()> Clock;

  // --- What the launcher drives ---

  // Check fetches "manifest.json" and its signature (15 seconds for both, retried as files
  // are after a transient failure) and verifies them. Update records the version as seen.
  Result<updates::Manifest> Check(const Context& ctx);
  // Installed: the current version when all its files are present, else "".
  std::string Installed() const;
  // CurrentServer: the game server named by the signed list kept for the current version; ""
  // when it names none or no valid list is kept.
  std::string CurrentServer() const;
  // Launch starts the installed client, detached, with SERVER_ADDR=server when server is not
  // empty and its output in "client.log". A client whose file changed since it was last
  // verified has its SHA-256 checked against the kept list first; a damaged one is not started.
  Error Launch(const std::string& server);
  // HeldBack: the list's release is rolling out and this installation is not in it yet, so
  // Update will not install it (it logs why; this asks quietly). Makes the installation id when
  // there is none yet, as Update would.
  bool HeldBack(const updates::Manifest& manifest);
  // Update installs the list's release when it is newer than the installed one: true when it
  // did, false when that version (or a newer one, installed by another launcher meanwhile) is
  // installed already; ErrOlder when the list is older than the installed version or, checked
  // under the folder's lock, than the floor. Under the lock it raises "highest" to the version.
  Result<bool> Update(const Context& ctx, const updates::Manifest& manifest,
                      const Progress& progress);

  // Repair downloads again the current version's damaged or missing files, as the release list
  // kept beside them (its signature checked again) describes them. A kept list that is missing
  // or fails its check is replaced by the server's when that is for the same version; files the
  // server no longer has, with a newer release listed, give ErrNotOffered.
  Error Repair(const Context& ctx, const Progress& progress);

  // --- Checking an installed version ---

  enum class FileState { ok, damaged, missing };
  struct FileCheck {
    std::string path;  // where the file lies
    FileState state;
  };
  // Verify checks the current version's files against the release list kept beside them
  // (signature, size and SHA-256), one entry per listed file.
  Result<std::vector<FileCheck>> Verify() const;

  // --- Installed versions ---

  // Floor: the oldest release that may still be installed ("" when none).
  std::string Floor() const;
  // floorOver: Floor, given the installed version (Installed's answer) already read.
  std::string floorOver(const std::string& installed) const;
  // Versions: the ready versions, newest first.
  std::vector<std::string> Versions() const;
  // Rollback makes the newest version older than the current one current and returns it, and
  // writes the game server its kept list names into "server" (under the lock, replaced whole).
  // When that list can't be read or names no server, "server" stays as it was and the log says
  // so.
  Result<std::string> Rollback();

  // --- Distribution: installation id, rollout, list expiry ---

  // InstallationID: the id kept in the folder, made (random) and kept when there is none yet.
  Result<std::string> InstallationID();
  // KnownInstallationID: the kept id, or "" when none was made yet (creates nothing).
  std::string KnownInstallationID() const;
  // ListExpiry: the expiry of the last accepted list that had one.
  std::optional<updates::Time> ListExpiry() const;
  // Newest: the newest release version a checked list has offered ("" when none).
  std::string Newest() const { return highest(); }

  // --- The launcher's own newer versions (launchers.cpp) ---
  //
  // Under "launcher/": one folder per installed launcher version V, holding the program
  // ("kestrelmark-launcher") and the signed list it came from; "newest", the version installed
  // last; "bad", versions never to run or install again, one a line; "failures", a version and
  // how many of its starts in a row ended before its first frame; "install.lock".

  // InstallLauncher installs the launcher that the checked list names when it is newer than this
  // one, listed for this platform and not marked bad: true when it did. It never waits for
  // another launcher's install of it (that one finishes the job).
  Result<bool> InstallLauncher(const Context& ctx, const updates::Manifest& manifest,
                               const Progress& progress);

  // A launcher to hand over to: its version, path and the program file, open (close-on-exec)
  // and checked against its kept list.
  struct HandOff {
    std::string version, path;
    int fd = -1;
    std::string passedOver;  // why the recorded newest was passed over for this one ("" if not)
  };
  // FindLauncher: the recorded newest launcher when it is newer than this one and every launcher
  // visited in this start, not visited itself, not marked bad and intact; a HandOff with an empty
  // version when none is recorded; an error saying why the recorded one must not run. When the
  // recorded one fails its checks, an older installed launcher that passes them (and is newer
  // than this one) is taken instead: after a change of release key, the launcher that trusts
  // both keys is the bridge from the starting launcher to those signed with the new key only.
  Result<HandOff> FindLauncher(const std::vector<std::string>& visited = {}) const;
  // The launchers this start went through, kept by pruneLaunchers beyond the newest two.
  std::vector<std::string> KeepLaunchers;
  // NewestLauncher: the version "launcher/newest" names when it is a release version, else "".
  std::string NewestLauncher() const;
  bool LauncherBad(const std::string& version) const;
  Error MarkLauncherBad(const std::string& version);
  // LauncherFailed counts one more start of version that ended before its first frame and
  // returns how many in a row; LauncherStarted clears the count.
  int LauncherFailed(const std::string& version);
  void LauncherStarted(const std::string& version);
  // RollbackLauncher removes the newest installed launcher and marks it bad; it returns the
  // removed version and the launcher now newest ("" when none is left).
  Result<std::pair<std::string, std::string>> RollbackLauncher();
  std::string launcherPath(const std::string& version) const;
  void pruneLaunchers(const std::string& keep);

  // --- Internal steps, public for the updater's own tests ---

  bool ready(const std::string& version) const;
  // ownFolder: versions/<version> is a folder itself, not a link to one.
  bool ownFolder(const std::string& version) const;
  // checkList fetches and verifies the list, as Check does, without recording it as seen.
  Result<updates::Manifest> checkList(const Context& ctx);
  // keptManifest: the signed list kept for version, its signature checked.
  Result<updates::Manifest> keptManifest(const std::string& version) const;
  // keptManifestSeen: keptManifest's verdict, read each time but checked again only when the
  // bytes of the list or its signature, or the keys, differ from the last check: for the
  // readiness check, which runs once a second, and the steps of a run that follow it (the
  // patches' older files, the current game server, the client's check before it starts).
  Result<updates::Manifest> keptManifestSeen(const std::string& version) const;
  // The verdicts keptManifestSeen keeps, shared by copies of this Updater (New makes them; none:
  // nothing is kept).
  std::shared_ptr<KeptLists> keptLists;
  // checkClient verifies the client of version before it starts (see Launch); recordVerified
  // notes the client's file as it is now as verified against digest.
  Error checkClient(const std::string& version) const;
  void recordVerified(const std::string& version, const std::string& digest) const;
  std::string clientPath(const std::string& version) const;
  std::string packPath(const std::string& version) const;
  std::string highest() const;
  void saw(const std::string& version);
  // tidy takes the folder's lock when nobody holds it, which removes the state files'
  // temporaries that launchers killed part way left; Check does it first.
  void tidy();
  Error setCurrent(const std::string& version);
  void prune(const std::string& keep);

  Result<std::string> base() const;
  Result<std::string> fetch(const Context& ctx, const std::string& address,
                            std::size_t limit) const;
  // checkRedirect decides whether to follow a redirect to next; via holds the addresses already
  // requested in this exchange, oldest first.
  static Error checkRedirect(std::string_view next, std::span<const std::string> via);
  Result<std::vector<get>> files(const updates::Manifest& manifest) const;
  Error download(const Context& ctx, const std::string& address, const std::string& dest,
                 const Progress& progress, const std::string& name, std::int64_t size,
                 const std::string& digest) const;
  // download from the first of several addresses of the same file (mirrors, in the order to try
  // them), moving on to the next on a failure of the server and continuing the partial file there.
  Error download(const Context& ctx, const std::vector<std::string>& addresses,
                 const std::string& dest, const Progress& progress, const std::string& name,
                 std::int64_t size, const std::string& digest) const;
  // sources: the base addresses a list's files come from, in the order to try them: the update
  // address when the list names no mirrors, else its mirrors from the one this installation
  // starts at.
  std::vector<std::string> sources(const updates::Manifest& manifest, const std::string& base);
  // heldBack: the release is rolling out and this installation, with installed the version it
  // has (Installed's answer), is not in it yet (logged).
  bool heldBack(const updates::Manifest& manifest, const std::string& installed);
  // fresh applies the list's expiry rules (the clock, and no list without expiry once one had
  // it) and records an accepted expiry.
  Error fresh(const updates::Manifest& manifest);
  updates::Time now() const;
  // currentVersion: the version "current" names, ready or not ("" when none).
  std::string currentVersion() const;
  // keepList writes the checked list and its signature into a version's folder.
  Error keepList(const std::string& folder) const;
  // kept: the files of version, from the signed list kept beside them (its signature checked).
  Result<std::vector<get>> kept(const std::string& version) const;
  // openLog rotates "client.log" to "client.log.1" and opens a new one: a descriptor, or -1.
  int openLog() const;

  // The signed list and signature that the last Check verified: kept beside the version's files
  // when that version is installed.
  struct Checked {
    std::string version, list, signature;
    std::string installed;  // the version installed when the check began
  };
  Checked checked;
};

// Name of a FileState: "ok", "damaged" or "missing".
const char* StateName(Updater::FileState state);

}  // namespace kestrel::updater
