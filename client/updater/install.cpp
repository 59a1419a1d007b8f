// Installing a release. Each file streams into a partial file beside its destination while its
// SHA-256 and size are computed, and is flushed and renamed into place only once both match the
// list. The partial file is named by the file's listed digest, so an interrupted download (a
// cut, a stall, a crash, Quit) continues from the bytes on disk with a range request, and never
// into the file of another release. Transient failures are retried after short waits. An install
// holds the folder's lock, so two launchers never write the same partial file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <thread>

#include "client/updater/internal.hpp"
#include "client/updater/mirrors.hpp"
#include "client/updater/writer.hpp"
#include "shared/log/log.hpp"

namespace kestrel::updater {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Downloads in progress are named this, followed by the listed SHA-256 of the file.
constexpr std::string_view kDownloadPrefix = ".download-";

std::string folderOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string partialPath(const std::string& dest, const std::string& digest) {
  return folderOf(dest) + "/" + std::string(kDownloadPrefix) + digest;
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// hashFrom feeds n bytes of fd, from its current position, to sha. False on a short read.
bool hashFrom(int fd, std::int64_t n, updates::Sha256& sha) {
  std::vector<char> buf(1 << 20);
  while (n > 0) {
    ssize_t got = ::read(fd, buf.data(), std::size_t(std::min<std::int64_t>(n, buf.size())));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    sha.Write(buf.data(), std::size_t(got));
    n -= got;
  }
  return true;
}

}  // namespace

// A link is never intact, whatever it points at: the file itself must be here.
bool IntactFile(const std::string& path, const updates::File& file) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != file.Size)
    return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != file.Size) {
    ::close(fd);
    return false;
  }
  updates::Sha256 sha;
  bool read = hashFrom(fd, file.Size, sha);
  ::close(fd);
  return read && sha.HexSum() == file.SHA256;
}

std::string FileDigest(const std::string& path, std::int64_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return "";
  struct stat st;
  updates::Sha256 sha;
  const bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= limit &&
                    hashFrom(fd, st.st_size, sha);
  ::close(fd);
  return read ? sha.HexSum() : "";
}

namespace {

// parseRange reads "bytes first-last/size".
bool parseRange(const std::string& text, std::int64_t& first, std::int64_t& last,
                std::int64_t& size) {
  long long a, b, c;
  char tail;
  if (std::sscanf(text.c_str(), "bytes %lld-%lld/%lld%c", &a, &b, &c, &tail) != 3) return false;
  first = a, last = b, size = c;
  return true;
}

// The partial file of one download, opened for one attempt.
class Partial {
 public:
  Partial(std::string path, std::int64_t size) : path_(std::move(path)), size_(size) {}
  ~Partial() {
    if (fd_ >= 0) ::close(fd_);
  }

  // resume opens what an earlier attempt left: the bytes kept. Only a regular file of its own
  // is continued; a link (or a second name of someone's file) planted under the name is
  // removed, never opened, so nothing outside the installation is written.
  std::int64_t resume() {
    fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
      if (fd_ >= 0 || errno == ELOOP) ::unlink(path_.c_str());
      if (fd_ >= 0) ::close(fd_);
      fd_ = -1;
      return kept = 0;
    }
    kept = st.st_size;
    // More than the file can be: it starts again. The kept bytes are digested as the download
    // goes on (see Writer); new bytes go after them.
    if (kept > size_ || ::lseek(fd_, kept, SEEK_SET) != kept) restart();
    return kept;
  }

  // digestKept digests the kept bytes here and now (when nothing more is to come).
  bool digestKept() { return ::lseek(fd_, 0, SEEK_SET) == 0 && hashFrom(fd_, kept, *sha); }

  // restart empties the file and the digest.
  Error restart() {
    kept = 0;
    sha.emplace();  // in place: a writer may hold its address
    if (fd_ < 0) return {};
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)
      return SystemError("truncate", path_, errno);
    return {};
  }

  // create makes the file when no earlier attempt left one (readable and writable by the owner).
  // A new file only: whatever lies under the name (a link) goes first.
  Error create() {
    if (fd_ >= 0) return {};
    ::unlink(path_.c_str());
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) return SystemError("open", path_, errno);
    return {};
  }

  // finish makes the file executable through its descriptor, flushes it (when asked) and
  // closes it.
  Error finish(bool sync) {
    if (fd_ < 0) return {};
    if (::fchmod(fd_, 0755) != 0) {
      int err = errno;
      ::close(fd_);
      fd_ = -1;
      return SystemError("chmod", path_, err);
    }
    Error synced = sync ? SyncFile(fd_, path_) : Error();
    int rc = ::close(fd_);
    fd_ = -1;
    if (synced) return synced;
    if (rc != 0) return SystemError("close", path_, errno);
    return {};
  }

  void discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    ::unlink(path_.c_str());
  }

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  std::int64_t kept = 0;
  std::optional<updates::Sha256> sha{std::in_place};

 private:
  std::string path_;
  std::int64_t size_;
  int fd_ = -1;
};

// FileSink streams a body into the partial file and its digest (on the writer's thread, in that
// order), stopping after one byte more than the file's listed size, and reports the bytes that
// have reached the file.
class FileSink : public BodySink {
 public:
  using Reporter = std::function<void(std::int64_t done)>;
  FileSink(Partial& partial, std::int64_t size, bool sync, Reporter report)
      : partial_(partial), size_(size), sync_(sync), report_(std::move(report)) {}
  ~FileSink() override { writer_.reset(); }

  Error open(long status, const std::string& contentRange) override {
    if (status == 200 && partial_.kept > 0) {
      // The range was not honoured: the whole file comes, so it starts again here.
      ignoredRange = true;
      if (Error err = partial_.restart()) return err;
    }
    if (status == 206) {
      std::int64_t first, last, total;
      if (!parseRange(contentRange, first, last, total) || first != partial_.kept ||
          last != size_ - 1 || total != size_) {
        wrongRange = true;
        return Errorf("the server answered the range with %s", Quote(contentRange).c_str());
      }
    }
    if (Error err = partial_.create()) return err;
    try {
      writer_ = std::make_unique<Writer>(partial_.fd(), partial_.path(), &*partial_.sha,
                                         partial_.kept, sync_);
    } catch (const std::exception& e) {  // no thread or no memory: never let it reach libcurl
      return Errorf("write %s: %s", partial_.path().c_str(), LowerFirst(e.what()).c_str());
    }
    return {};
  }

  bool write(const char* data, std::size_t n) override {
    std::int64_t room = size_ + 1 - partial_.kept - streamed;
    if (std::int64_t(n) > room) n = std::size_t(room);
    if (!writer_->push(data, n)) {
      err = writer_->finish();
      return false;
    }
    streamed += std::int64_t(n);
    lastWrite_ = Clock::now();
    report();
    return partial_.kept + streamed <= size_;
  }

  // While the stream is quiet, what arrived goes to the file at once, so that the progress
  // shows every byte received.
  void tick() override {
    if (!writer_) return;
    if (Clock::now() - lastWrite_ >= milliseconds(50)) writer_->queuePartial();
    report();
  }

  // close waits for the writer: the first write failure, or none.
  Error close() {
    if (!writer_) return {};
    Error written = writer_->finish();
    if (!written) report();
    return written;
  }

  bool opened() const { return writer_ != nullptr; }
  std::int64_t streamed = 0;  // bytes taken from this body
  bool ignoredRange = false;
  bool wrongRange = false;

 private:
  void report() {
    // A body longer than listed is cut at one byte over: the report stops at the listed size.
    std::int64_t done = std::min(size_, partial_.kept + writer_->written());
    if (done > reported_) report_(reported_ = done);
  }

  Partial& partial_;
  std::int64_t size_;
  bool sync_;
  Clock::time_point lastWrite_ = Clock::now();
  Reporter report_;
  std::int64_t reported_ = -1;
  std::unique_ptr<Writer> writer_;
};

// What one attempt at a file came to.
struct Attempt {
  Error err;
  bool transient = false;   // a later attempt may succeed
  bool discard = false;     // the partial file is of no use: delete it
  std::string retryAfter;   // the server's Retry-After, when it sent one
  bool local = false;       // the disk or the folder failed: another server cannot help
  bool lied = false;        // the server sent another file than the listed one
  bool badResume = false;   // a resumed download came out wrong: the kept bytes are suspect
  long status = 0;          // the server's status, when it answered with an error
  std::int64_t gained = 0;  // bytes this attempt added to the partial file
  bool asked = false;       // the server asked for the wait (429, or a Retry-After)
};

}  // namespace

std::optional<milliseconds> RetryAfter(const std::string& text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  for (char ch : text)
    if (ch < '0' || ch > '9') return std::nullopt;
  return milliseconds(std::atoll(text.c_str()) * 1000);
}

milliseconds RetryWait(const Limits& limits, int n, const std::string& retryAfter) {
  milliseconds wait = limits.retryWaits[std::size_t(n)];
  if (auto asked = RetryAfter(retryAfter))
    wait = std::max(wait, std::min(*asked, limits.longestRetryAfter));
  return wait;
}

bool SleepFor(const Context& ctx, milliseconds d) {
  auto end = Clock::now() + d;
  while (Clock::now() < end) {
    if (ctx.Done()) return false;
    auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now());
    std::this_thread::sleep_for(std::min(left, milliseconds(20)));
  }
  return !ctx.Done();
}

// --- The folder's lock ---

namespace {

// Temporaries of the state files in the installation folder (see WriteReplacing).
constexpr std::string_view kStateTemporaries[] = {".current-", ".highest-", ".server-"};

// cleanStateTemporaries removes the temporaries of the state files that no live writer holds,
// whatever their age: a launcher killed between writing and renaming one leaves it behind.
void cleanStateTemporaries(const std::string& dir) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    for (std::string_view prefix : kStateTemporaries) {
      if (name.starts_with(prefix) && RemoveIfUnheld(it->path().string()))
        log::Printf("updater: removed %s, left by an interrupted launcher", name.c_str());
    }
  }
}

}  // namespace

// FolderLock holds "update.lock" in the installation folder, an advisory lock that one install
// or repair at a time holds (launchers, and threads of one launcher, alike).
class FolderLock {
 public:
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
  }
  // tryTake takes the lock when nobody holds it; false when someone does (or it can't be made).
  bool tryTake(const Updater& u) {
    std::string path = u.Dir + "/update.lock";
    fd_ = openLock(path);
    if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) return false;
    cleanStateTemporaries(u.Dir);
    return true;
  }

  Error take(const Updater& u, const Context& ctx, const Progress& progress, Report waiting) {
    std::string path = u.Dir + "/update.lock";
    fd_ = openLock(path);
    if (fd_ < 0) return SystemError("open", path, errno);
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      cleanStateTemporaries(u.Dir);
      return {};
    }
    if (errno != EWOULDBLOCK) return SystemError("lock", path, errno);
    log::Print("updater: another launcher is updating; waiting for it");
    waiting.waiting = true;
    auto last = Clock::now() - std::chrono::seconds(1);
    auto start = Clock::now();
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) return SystemError("lock", path, errno);
      if (Clock::now() - last >= std::chrono::seconds(1)) {
        last = Clock::now();
        if (progress) progress(waiting);
      }
      if (!SleepFor(ctx, u.limits.lockPoll)) return Error::New("updater: context canceled");
    }
    log::Printf("updater: the other launcher is done after %.1f s", secondsSince(start));
    cleanStateTemporaries(u.Dir);
    waiting.waiting = false;
    if (progress) progress(waiting);
    return {};
  }

 private:
  // openLock opens the lock's file; a link planted under its name is removed, not followed.
  static int openLock(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0 && errno == ELOOP && ::unlink(path.c_str()) == 0)
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    return fd;
  }

  int fd_ = -1;
};

namespace {

// raiseHighest moves "highest" up to version, never down. Only under the folder's lock: two
// launchers that read the old value before either wrote would otherwise lower it.
void raiseHighest(const Updater& u, const std::string& version) {
  if (!updates::ValidVersion(version) || !updates::Newer(version, u.highest())) return;
  (void)WriteReplacing(u.Dir, "highest", version + "\n");
}

}  // namespace

void Updater::tidy() {
  struct stat st;
  if (::lstat(Dir.c_str(), &st) != 0) return;  // nothing installed: nothing to tidy
  FolderLock lock;
  (void)lock.tryTake(*this);  // taking it removes what killed launchers left
}

void Updater::saw(const std::string& version) {
  if (!updates::Newer(version, highest()) || MakeDirs(Dir)) return;
  // A launcher that holds the lock is installing: then nothing is recorded here.
  FolderLock lock;
  if (lock.tryTake(*this)) raiseHighest(*this, version);
}

// Rollback holds the folder's lock too: an install that prunes old versions while "current" is
// moved back could remove the very version it was moved to.
Result<std::string> Updater::Rollback() {
  FolderLock lock;
  std::error_code ec;
  if (fs::is_directory(Dir + "/versions", ec)) {  // nothing installed: nothing to go back to
    if (Error err = lock.take(*this, Context::Background(), nullptr, Report{})) return Fail(err);
  }
  std::string current = Installed();
  for (const std::string& v : Versions()) {
    if (!updates::Newer(current, v)) continue;
    // The game server goes back with the version: the newer one's server may speak a protocol
    // the older client does not. Read before anything moves, so a list that can't be read
    // changes nothing but is said.
    std::string server;
    if (auto kept = keptManifest(v); !kept) {
      log::Printf("%s; the remembered game server stays as it was", kept.error().message().c_str());
    } else if (kept->Server.empty()) {
      log::Printf(
          "updater: the release list kept for %s names no game server; the remembered "
          "one stays as it was",
          v.c_str());
    } else {
      server = kept->Server;
    }
    if (Error err = setCurrent(v)) return Fail(err);
    if (server.empty()) return v;
    if (Error err = WriteReplacing(Dir, "server", server + "\n")) {
      // "current" and "server" name the same version, or the rollback fails: moved forward
      // again, the newer client keeps its own server.
      Error failed = Wrap("updater: the game server of " + v, err);
      if (Error back = setCurrent(current))
        return Fail(Errorf("%s; going back to %s failed too: %s", failed.message().c_str(),
                           current.c_str(), back.message().c_str()));
      return Fail(failed);
    }
    return v;
  }
  return Fail(Error::New("updater: there's no earlier version installed to go back to"));
}

namespace {

// cleanTemporaries removes what interrupted work left in the version folders: every partial
// download but those of the files still to get, whatever its age (only the lock's holder writes
// them), the temporaries of kept lists, and those of verification records no live writer holds.
// (The state files' temporaries go whenever the lock is taken.)
void cleanTemporaries(const std::string& dir, const std::vector<get>& gets) {
  std::set<std::string> keep;
  for (const get& g : gets) {
    keep.insert(partialPath(g.dest, g.file.SHA256));
    for (const std::string& digest : WayDigests(g.file)) keep.insert(partialPath(g.dest, digest));
  }
  std::error_code ec;
  for (fs::directory_iterator v(dir + "/versions", ec), end; !ec && v != end; v.increment(ec)) {
    std::error_code entry_ec;
    if (!v->is_directory(entry_ec) || v->is_symlink(entry_ec)) continue;
    for (fs::directory_iterator it(v->path(), entry_ec); !entry_ec && it != end;
         it.increment(entry_ec)) {
      std::string name = it->path().filename().string();
      if (name.starts_with(".verified-")) {
        (void)RemoveIfUnheld(it->path().string());
        continue;
      }
      bool temporary = name.starts_with(kDownloadPrefix) || name.starts_with(".manifest.json");
      if (!temporary || keep.contains(it->path().string())) continue;
      // A link goes itself (remove never follows one); what it points at stays.
      std::error_code file_ec;
      if (it->is_symlink(file_ec) || it->is_regular_file(file_ec)) fs::remove(it->path(), file_ec);
    }
  }
}

}  // namespace

Result<std::vector<get>> Updater::files(const updates::Manifest& manifest) const {
  const std::string& v = manifest.Version;
  if (Kind != "2.5d") {
    auto it = manifest.Client.find(Platform);
    if (it == manifest.Client.end())
      return Fail(Errorf("updater: release %s has no client for %s", v.c_str(), Platform.c_str()));
    return std::vector<get>{{it->second, clientPath(v)}};
  }
  if (!manifest.Client25D) return Fail(Errorf("updater: release %s has no 2.5D client", v.c_str()));
  auto it = manifest.Client25D->Files.find(Platform);
  if (it == manifest.Client25D->Files.end())
    return Fail(
        Errorf("updater: release %s has no 2.5D client for %s", v.c_str(), Platform.c_str()));
  return std::vector<get>{{it->second, clientPath(v)}, {manifest.Client25D->Pack, packPath(v)}};
}

namespace {

// One file's download, attempt after attempt.
struct Download {
  const Updater& u;
  const Context& ctx;
  std::string address;  // where this attempt fetches the file (the mirror in use)
  const std::string& name;
  std::int64_t size;
  const std::string& digest;
  const Progress& progress;
  Report report;              // the state of this file's download, as last reported
  bool slowRule = false;      // another mirror is left: leave this one when it is too slow
  std::int64_t received = 0;  // bytes this attempt took from the server
  bool startedOver = false;   // kept bytes proved damaged once: the download began again at 0

  void send() {
    if (progress) progress(report);
  }

  // over empties the partial file for a download from byte 0.
  Error over(Partial& partial) {
    if (Error err = partial.restart()) return err;
    report.done = report.resumedAt = 0;
    send();
    return {};
  }

  Attempt attempt(Partial& partial) {
    partial.resume();
    if (partial.kept == size) {
      // A whole file that was never installed (the launcher ended before the rename).
      if (partial.digestKept() && partial.sha->HexSum() == digest) {
        report.done = size;
        send();
        return {};
      }
      partial.restart();
    }
    const std::int64_t before = partial.kept;
    report.done = partial.kept;
    report.resumedAt = partial.kept;
    send();
    log::Printf("updater: download started: %s, %lld bytes, from byte %lld", name.c_str(),
                static_cast<long long>(size), static_cast<long long>(partial.kept));
    TransferOptions options{
        .from = partial.kept, .connect = u.limits.connect, .stall = u.limits.stall};
    auto reporter = [this](std::int64_t done) {
      report.done = done;
      send();
    };
    for (int restarts = 0;; restarts++) {
      FileSink sink(partial, size, u.limits.sync, reporter);
      options.from = partial.kept;
      std::optional<SlowWatch> slow;
      if (slowRule) {
        slow.emplace(u.limits.slowRate, u.limits.slowWindow);
        options.watch = [&] { return slow->check(sink.streamed); };
      }
      const bool resumed = partial.kept > 0;
      Exchange ex = Transfer(ctx, u.HTTP, address, sink, options);
      options.watch = nullptr;
      received += sink.streamed;
      // A range answered wrongly, or refused: once more from byte 0, at once.
      bool refused = ex.status == 416 && partial.kept > 0;
      if ((sink.wrongRange || refused) && restarts == 0) {
        log::Printf("updater: %s: the server %s the range; starting again from byte 0",
                    name.c_str(), refused ? "refused" : "answered wrongly to");
        if (Error err = over(partial)) return {.err = err, .discard = true, .local = true};
        continue;
      }
      if (sink.ignoredRange) {
        log::Printf("updater: %s: the server ignored the range; starting again from byte 0",
                    name.c_str());
        report.resumedAt = 0;
      }
      Attempt a = finish(partial, sink, ex, resumed && !sink.ignoredRange);
      if (a.badResume && !startedOver) {
        // The bytes kept from before (a power cut between flushes can leave them wrong) do not
        // make the listed file with the rest: once, the whole file again, right away.
        startedOver = true;
        log::Printf("updater: %s: %s; starting again from byte 0", name.c_str(),
                    a.err.message().c_str());
        if (Error err = over(partial)) return {err, false, true};
        continue;
      }
      a.gained = std::max<std::int64_t>(0, std::min(size, partial.kept + sink.streamed) - before);
      return a;
    }
  }

  // finish judges the exchange; resumed: the body continued bytes kept from before.
  Attempt finish(Partial& partial, FileSink& sink, const Exchange& ex, bool resumed) {
    if (ex.parse) return {ex.parse};
    if (ex.send) return {Wrap("updater: download", ex.send), ex.transient};
    // The partial file could not be made, or the server answered the range wrongly.
    if (!sink.opened() && ex.stream) return {.err = ex.stream, .local = !sink.wrongRange};
    if (ex.status != 200 && ex.status != 206) {
      bool again = ex.status >= 500 || ex.status == 429;
      Attempt a{Errorf("updater: download %s: %s", address.c_str(), ex.statusLine.c_str()), again,
                false, ex.retryAfter};
      a.status = ex.status;
      a.asked = ex.status == 429 || !ex.retryAfter.empty();
      return a;
    }
    // A failure to write (a full disk) keeps what reached the file: the next attempt, once
    // there is room, continues from it.
    Error closed = sink.close();
    if (ex.stream)
      return {.err = Wrap("updater: download", ex.stream),
              .transient = ex.transient,
              .local = ex.sinkFailed};
    if (closed) return {.err = Wrap("updater: download", closed), .local = true};
    std::int64_t got = partial.kept + sink.streamed;
    if (got < size) {
      // The body ended early without saying how long it was: a cut, not a wrong file.
      return {
          .err = Errorf("updater: download %s: the connection closed after %lld of the %lld "
                        "bytes listed",
                        name.c_str(), static_cast<long long>(got), static_cast<long long>(size)),
          .transient = true};
    }
    Attempt wrong;
    if (got > size) {
      wrong.err = Errorf("updater: %s is more than the %lld bytes listed", name.c_str(),
                         static_cast<long long>(size));
    } else if (partial.sha->HexSum() != digest) {
      wrong.err = Errorf("updater: %s isn't the file listed (its SHA-256 differs)", name.c_str());
    } else {
      return {};
    }
    // Only a whole, fresh download proves the server's file wrong; after a resume the kept
    // bytes (perhaps from another mirror) may be at fault.
    wrong.discard = true;
    wrong.badResume = resumed;
    wrong.lied = !resumed;
    return wrong;
  }

  // wait reports the countdown before retry number n about once a second.
  bool wait(milliseconds d, int n) {
    report.retry = n;
    auto end = Clock::now() + d;
    for (;;) {
      auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now());
      if (left.count() <= 0) break;
      report.retryIn = double(left.count()) / 1000;
      send();
      if (!SleepFor(ctx, std::min(left, milliseconds(1000)))) return false;
    }
    report.retryIn = 0;
    report.serverAsked = false;
    send();
    return true;
  }
};

}  // namespace

namespace {

// progressed: an attempt that added this much earned its retries back (1 MiB, or a tenth of
// the file), so a connection cut again and again still finishes while it moves on.
bool progressed(std::int64_t gained, std::int64_t size) {
  return gained >= (std::int64_t(1) << 20) || (gained > 0 && gained * 10 >= size);
}

}  // namespace

Error Updater::download(const Context& ctx, const std::string& address, const std::string& dest,
                        const Progress& progress, const std::string& name, std::int64_t size,
                        const std::string& digest) const {
  return FetchFile(*this, ctx, std::vector<std::string>{address}, dest, progress, name, size,
                   digest, nullptr);
}

Error Updater::download(const Context& ctx, const std::vector<std::string>& addresses,
                        const std::string& dest, const Progress& progress, const std::string& name,
                        std::int64_t size, const std::string& digest) const {
  return FetchFile(*this, ctx, addresses, dest, progress, name, size, digest, nullptr);
}

Error FetchFile(const Updater& u, const Context& ctx, const std::vector<std::string>& addresses,
                const std::string& dest, const Progress& progress, const std::string& name,
                std::int64_t size, const std::string& digest, long* status) {
  if (addresses.empty()) return Errorf("updater: %s: nowhere to download it from", name.c_str());
  // Mirrors (also a single one, which lies outside the update address) are named in the log.
  auto home = u.base();
  const bool mirrors = addresses.size() > 1 || !home || !addresses[0].starts_with(*home);
  MirrorRound round(addresses.size());
  Download d{u, ctx, addresses[0], name, size, digest, progress, Report{.total = size}};
  d.report.retries = int(u.limits.retryWaits.size());
  std::vector<std::int64_t> from(addresses.size(), 0);  // bytes each mirror sent
  bool roundTransient = false;
  int used = 0;  // retries taken since the last attempt that made progress
  // The log names a mirror by its base address: the file's address without the file's path.
  auto mirror = [&](std::size_t i) {
    const std::string& a = addresses[i];
    return a.ends_with(name) ? a.substr(0, a.size() - name.size()) : a;
  };
  if (mirrors) log::Printf("updater: %s: from mirror %s", name.c_str(), mirror(0).c_str());
  for (int n = 0;;) {
    d.address = addresses[round.at()];
    d.slowRule = round.othersLeft();
    d.received = 0;
    Partial partial(partialPath(dest, digest), size);
    Attempt a = d.attempt(partial);
    from[round.at()] += d.received;
    if (status) *status = a.status;
    if (!a.err) {
      if (Error err = partial.finish(u.limits.sync)) return Wrap("updater: download", err);
      if (::rename(partial.path().c_str(), dest.c_str()) != 0)
        return SystemError("rename", partial.path(), errno);
      for (std::size_t i = 0; mirrors && i < addresses.size(); ++i) {
        if (from[i] > 0)
          log::Printf("updater: %s: %lld bytes from mirror %s", name.c_str(),
                      static_cast<long long>(from[i]), mirror(i).c_str());
      }
      return {};
    }
    if (a.discard) partial.discard();
    if (a.local || ctx.Done()) return a.err;
    if (a.lied) {
      round.lied();
      if (mirrors)
        log::Printf("updater: %s: mirror %s served another file, so its data is dropped: %s",
                    name.c_str(), mirror(round.at()).c_str(), a.err.message().c_str());
    }
    roundTransient = roundTransient || a.transient;
    if (a.transient && used > 0 && progressed(a.gained, size)) {
      log::Printf("updater: %s: %lld bytes more on disk; the retries start over", name.c_str(),
                  static_cast<long long>(a.gained));
      used = 0;
    }
    const std::size_t left = round.at();
    if (mirrors && round.next()) {
      log::Printf("updater: %s: switching from mirror %s to %s: %s", name.c_str(),
                  mirror(left).c_str(), mirror(round.at()).c_str(), a.err.message().c_str());
      continue;
    }
    // Every mirror had its turn in this round: wait, then go round again, while retries are left
    // and a failure of the round may mend.
    if (round.allLied() || !roundTransient || used >= d.report.retries) {
      if (roundTransient && n > 0)
        log::Printf("updater: %s: giving up after %d retries: %s", name.c_str(), n,
                    a.err.message().c_str());
      return a.err;
    }
    const milliseconds wait = RetryWait(u.limits, used, a.retryAfter);
    d.report.serverAsked = a.asked;
    used++;
    log::Printf("updater: %s: retry %d of %d in %.1f s: %s", name.c_str(), used, d.report.retries,
                double(wait.count()) / 1000, a.err.message().c_str());
    if (!d.wait(wait, used)) return a.err;
    ++n;
    roundTransient = false;
    round.nextRound();
    if (mirrors)
      log::Printf("updater: %s: from mirror %s", name.c_str(), mirror(round.at()).c_str());
  }
}

Error Updater::keepList(const std::string& folder) const {
  // The signature first: a list is never found without its signature.
  if (Error err = WriteReplacing(folder, "manifest.json.sig", checked.signature)) return err;
  return WriteReplacing(folder, "manifest.json", checked.list);
}

namespace {

// ownVersionFolder makes versions/<v> a folder of the installation's own: a link planted there
// is removed (only the link; what it points at stays) and a real folder made.
Error ownVersionFolder(const Updater& u, const std::string& v) {
  std::string folder = u.Dir + "/versions/" + v;
  struct stat st;
  if (::lstat(folder.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    log::Printf("updater: %s isn't a folder but a link or a file; replacing it", folder.c_str());
    if (::unlink(folder.c_str()) != 0) return SystemError("remove", folder, errno);
  }
  if (Error err = MakeDirs(u.Dir + "/versions")) return err;
  if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
    return SystemError("mkdir", folder, errno);
  if (!u.ownFolder(v)) return SystemError("mkdir", folder, ENOTDIR);
  return {};
}

// keptListBad: the list kept for v is missing or fails its check.
bool keptListBad(const Updater& u, const std::string& v) {
  return !u.keptManifest(v);
}

}  // namespace

Result<bool> Updater::Update(const Context& ctx, const updates::Manifest& manifest,
                             const Progress& progress) {
  const std::string& v = manifest.Version;
  std::string current = Installed();
  if (v == current) {
    // The kept list is rewritten when it is missing or fails its check (a version installed
    // before lists were kept, a damaged copy), under the lock like every write of the folder.
    if (checked.version == v && keptListBad(*this, v)) {
      FolderLock lock;
      if (Error err = lock.take(*this, ctx, progress, Report{})) return Fail(err);
      if (Installed() == v && keptListBad(*this, v)) {
        if (Error err = keepList(Dir + "/versions/" + v)) return Fail(err);
        log::Printf("updater: the release list kept for %s was missing or damaged; rewritten",
                    v.c_str());
      }
    }
    return false;
  }
  // Older than the installed version: refused at once. Older only than the newest release
  // seen (the floor) is decided under the lock, where a launcher that saw a newer list may
  // have installed it meanwhile.
  if (!updates::Newer(v, current)) {
    // Newer than what was installed when this launcher checked: another launcher installed a
    // newer release meanwhile (a staged rollout serves both), and that one starts.
    if (checked.version == v && updates::Newer(current, v) &&
        updates::Newer(v, checked.installed)) {
      log::Printf("updater: %s was installed meanwhile; starting it", current.c_str());
      return false;
    }
    return Fail(ErrOlder);
  }
  // The version and the listed paths become folder names and addresses: never trust a list
  // that has not passed the release list rules, whoever built it.
  if (Error err = manifest.Check()) return Fail(err);
  auto gets = files(manifest);
  if (!gets) return Fail(gets.error());
  auto address = base();
  if (!address) return Fail(address.error());
  if (Error err = MakeDirs(Dir)) return Fail(err);

  std::int64_t whole = 0;
  for (const get& g : *gets) whole += g.file.Size;
  FolderLock lock;
  if (Error err = lock.take(*this, ctx, progress, Report{.total = whole})) return Fail(err);
  // Another launcher may have installed this version, or a newer one, meanwhile: that one
  // starts.
  current = Installed();
  if (v == current || updates::Newer(current, v)) {
    log::Printf("updater: %s is installed already", current.c_str());
    return false;
  }
  // Under the lock "current" stays as read: the floor, the rollout and the patches all start
  // from that installed version.
  if (updates::Newer(floorOver(current), v)) return Fail(ErrOlder);
  // A release rolling out to a share of the installations is, for the others, not offered yet:
  // they stay on the installed version (and the floor stays where it is).
  if (heldBack(manifest, current)) return false;
  raiseHighest(*this, v);
  const std::vector<std::string> bases = sources(manifest, *address);
  std::string folder = Dir + "/versions/" + v;
  const bool fresh = !fs::exists(fs::symlink_status(folder));
  if (Error err = ownVersionFolder(*this, v)) return Fail(err);
  cleanTemporaries(Dir, *gets);
  // Patches start from the installed version's files; the caption counts what is downloaded.
  FindOlder(*this, current, *gets);
  Tally tally;
  for (const get& g : *gets) {
    tally.total += PlannedBytes(g);
    tally.whole += g.file.Size;
  }

  auto start = Clock::now();
  std::int64_t skipped = 0;
  for (const get& g : *gets) {
    // A verified file of this version left by an earlier, failed update is not fetched again.
    if (IntactFile(g.dest, g.file)) {
      skipped += PlannedBytes(g);
      tally.offset += PlannedBytes(g);
      if (progress)
        progress(Report{.done = tally.offset, .total = tally.total, .whole = tally.whole});
    } else if (Error err = GetFile(*this, ctx, bases, g, progress, tally)) {
      // A first install that got nothing to keep leaves no empty folder behind.
      if (fresh) ::rmdir(folder.c_str());
      return Fail(err);
    }
  }
  const std::int64_t fetched = tally.offset - skipped;
  // Keep the signed list beside the files, for checking them later.
  if (checked.version == v) {
    if (Error err = keepList(folder)) return Fail(err);
  }
  // Every file's digest was checked on the way in: the client needs no hashing at its start.
  recordVerified(v, gets->front().file.SHA256);
  // The files' names reach the disk before "current" names their folder.
  if (limits.sync) {
    if (Error err = SyncFolder(folder)) return Fail(err);
    if (Error err = SyncFolder(Dir + "/versions")) return Fail(err);
  }
  if (Error err = setCurrent(v)) return Fail(err);
  prune(v);
  double took = secondsSince(start);
  log::Printf("updater: installed %s: %.1f MB in %.1f s (%.1f MB/s)", v.c_str(),
              double(fetched) / 1e6, took, took > 0 ? double(fetched) / 1e6 / took : 0.0);
  return true;
}

// --- Checking and repairing an installed version ---

const char* StateName(Updater::FileState state) {
  switch (state) {
    case Updater::FileState::ok:
      return "ok";
    case Updater::FileState::damaged:
      return "damaged";
    case Updater::FileState::missing:
      return "missing";
  }
  return "?";
}

namespace {

// A link in a file's place is damaged, never ok: -repair replaces it with the file.
Updater::FileState stateOf(const get& g) {
  struct stat st;
  if (::lstat(g.dest.c_str(), &st) != 0) return Updater::FileState::missing;
  return IntactFile(g.dest, g.file) ? Updater::FileState::ok : Updater::FileState::damaged;
}

}  // namespace

Result<std::vector<get>> Updater::kept(const std::string& version) const {
  auto manifest = keptManifest(version);
  if (!manifest) return Fail(manifest.error());
  return files(*manifest);
}

Result<std::vector<Updater::FileCheck>> Updater::Verify() const {
  std::string v = currentVersion();
  if (v.empty())
    return Fail(Error::New("updater: the game isn't installed yet: it needs one update first"));
  auto gets = kept(v);
  if (!gets) return Fail(gets.error());
  std::vector<FileCheck> out;
  for (const get& g : *gets) out.push_back({g.dest, stateOf(g)});
  return out;
}

const Error ErrNotOffered = Error::New("updater: the installed version is no longer offered");

namespace {

constexpr std::string_view kUpdateTo = "; update to ";

Error notOffered(const std::string& version, const std::string& newer) {
  return Error::WithCause(Sprintf("updater: %s is no longer offered%.*s%s", version.c_str(),
                                  int(kUpdateTo.size()), kUpdateTo.data(), newer.c_str()),
                          ErrNotOffered);
}

}  // namespace

std::string OfferedInstead(const Error& err) {
  if (!Is(err, ErrNotOffered)) return "";
  const std::string& m = err.message();
  auto at = m.rfind(kUpdateTo);
  if (at == std::string::npos) return "";
  std::string v = m.substr(at + kUpdateTo.size());
  return updates::ValidVersion(v) ? v : "";
}

Error Updater::Repair(const Context& ctx, const Progress& progress) {
  std::string v = currentVersion();
  if (v.empty())
    return Error::New("updater: the game isn't installed yet: it needs one update first");
  auto address = base();
  if (!address) return address.error();
  FolderLock lock;
  if (Error err = lock.take(*this, ctx, progress, Report{})) return err;
  // A linked version folder is replaced by a real one, whose files are all missing then.
  if (Error err = ownVersionFolder(*this, v)) return err;
  auto list = keptManifest(v);
  if (!list) {
    // A kept list that is missing or damaged comes again from the server, when the server
    // still lists this version.
    Error keptErr = list.error();
    auto served = checkList(ctx);
    if (!served)
      return Errorf("%s; the server's list: %s", keptErr.message().c_str(),
                    served.error().message().c_str());
    if (served->Version != v) {
      if (updates::Newer(served->Version, v)) return notOffered(v, served->Version);
      return Errorf("%s; the server lists %s", keptErr.message().c_str(), served->Version.c_str());
    }
    if (Error err = keepList(Dir + "/versions/" + v)) return err;
    log::Printf("updater: the release list kept for %s was missing or damaged; fetched again",
                v.c_str());
    list = keptManifest(v);
    if (!list) return list.error();
  }
  auto gets = files(*list);
  if (!gets) return gets.error();
  const std::vector<std::string> bases = sources(*list, *address);
  // Reading every file takes a while for a large game: the check reports its bytes as it goes.
  Report checking{.checkingFiles = true, .files = int(gets->size())};
  for (const get& g : *gets) checking.total += g.file.Size;
  if (progress) progress(checking);
  std::vector<get> broken;
  std::int64_t total = 0;
  for (const get& g : *gets) {
    if (ctx.Done()) return Error::New("updater: context canceled");
    const bool ok = stateOf(g) == FileState::ok;
    checking.done += g.file.Size;
    if (progress) progress(checking);
    if (ok) continue;
    broken.push_back(g);
    total += g.file.Size;
  }
  cleanTemporaries(Dir, broken);
  if (progress) {
    progress(Report{.total = total, .files = checking.files, .broken = int(broken.size())});
  }
  if (!broken.empty()) {
    // No patches here: the file they would start from is the damaged one.
    Tally tally{.total = 0, .whole = total};
    for (const get& g : broken) tally.total += PlannedBytes(g);
    // The repair's reports also carry the count of files and of broken ones.
    Progress counted;
    if (progress) {
      counted = [&progress, files = checking.files, n = int(broken.size())](const Report& r) {
        Report c = r;
        c.files = files;
        c.broken = n;
        progress(c);
      };
    }
    for (const get& g : broken) {
      log::Printf("updater: repairing %s", g.dest.c_str());
      long status = 0;
      if (Error err = GetFile(*this, ctx, bases, g, counted, tally, &status)) {
        // Gone from the server: when a newer release is listed, that is the way on.
        if (status == 404 || status == 410) {
          auto served = checkList(ctx);
          if (served && updates::Newer(served->Version, v)) return notOffered(v, served->Version);
        }
        return err;
      }
    }
    if (limits.sync) {
      if (Error err = SyncFolder(Dir + "/versions/" + v)) return err;
    }
    log::Printf("updater: repaired %s: %zu files downloaded again", v.c_str(), broken.size());
  }
  recordVerified(v, gets->front().file.SHA256);
  return {};
}

}  // namespace kestrel::updater
