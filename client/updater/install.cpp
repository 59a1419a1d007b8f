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

// intact: path holds exactly the listed file (its size first, then its digest).
bool intact(const std::string& path, const updates::File& file) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != file.Size)
    return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  updates::Sha256 sha;
  bool read = hashFrom(fd, file.Size, sha);
  ::close(fd);
  return read && sha.HexSum() == file.SHA256;
}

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

  // resume opens what an earlier attempt left and hashes it: the bytes kept.
  std::int64_t resume() {
    fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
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
  Error create() {
    if (fd_ >= 0) return {};
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd_ < 0) return SystemError("open", path_, errno);
    return {};
  }

  // finish flushes (when asked) and closes the file.
  Error finish(bool sync) {
    if (fd_ < 0) return {};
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
    std::int64_t done = partial_.kept + writer_->written();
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
  bool transient = false;  // a later attempt may succeed
  bool discard = false;    // the partial file is of no use: delete it
  std::string retryAfter;  // the server's Retry-After, when it sent one
  bool local = false;      // the disk or the folder failed: another server cannot help
  bool lied = false;       // the server sent another file than the listed one
};

// retryAfter reads a Retry-After header given in seconds (a date is not honoured).
std::optional<milliseconds> retryAfter(const std::string& text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  for (char ch : text)
    if (ch < '0' || ch > '9') return std::nullopt;
  return milliseconds(std::atoll(text.c_str()) * 1000);
}

// sleepFor waits d, or less when ctx ends; false when it ended.
bool sleepFor(const Context& ctx, milliseconds d) {
  auto end = Clock::now() + d;
  while (Clock::now() < end) {
    if (ctx.Done()) return false;
    auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now());
    std::this_thread::sleep_for(std::min(left, milliseconds(20)));
  }
  return !ctx.Done();
}

}  // namespace

// --- The folder's lock ---

// FolderLock holds "update.lock" in the installation folder, an advisory lock that one install
// or repair at a time holds (launchers, and threads of one launcher, alike).
class FolderLock {
 public:
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
  }
  Error take(const Updater& u, const Context& ctx, const Progress& progress, Report waiting) {
    std::string path = u.Dir + "/update.lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return SystemError("open", path, errno);
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return {};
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
      if (!sleepFor(ctx, u.limits.lockPoll)) return Error::New("updater: context canceled");
    }
    log::Printf("updater: the other launcher is done after %.1f s", secondsSince(start));
    waiting.waiting = false;
    if (progress) progress(waiting);
    return {};
  }

 private:
  int fd_ = -1;
};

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
    if (updates::Newer(current, v)) {
      if (Error err = setCurrent(v)) return Fail(err);
      return v;
    }
  }
  return Fail(Error::New("updater: there's no earlier version installed to go back to"));
}

namespace {

bool olderThan(const fs::directory_entry& entry, std::chrono::seconds age) {
  std::error_code ec;
  auto modified = entry.last_write_time(ec);
  return !ec && modified < fs::file_time_type::clock::now() - age;
}

// cleanTemporaries removes what interrupted work left in the installation folder: every partial
// download but those of the files still to get, whatever its age (only the lock's holder writes
// them), and the temporary copies of the small state files once they are a minute old (those are
// written without the lock, and live for a moment).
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
      bool temporary = name.starts_with(kDownloadPrefix) || name.starts_with(".manifest.json");
      std::error_code file_ec;
      if (!temporary || keep.contains(it->path().string()) || !it->is_regular_file(file_ec))
        continue;
      fs::remove(it->path(), file_ec);
    }
  }
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::error_code file_ec;
    if ((name.starts_with(".current") || name.starts_with(".highest")) &&
        it->is_regular_file(file_ec) && olderThan(*it, std::chrono::seconds(60)))
      fs::remove(it->path(), file_ec);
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

  void send() {
    if (progress) progress(report);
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
      Exchange ex = Transfer(ctx, u.HTTP, address, sink, options);
      options.watch = nullptr;
      received += sink.streamed;
      // A range answered wrongly, or refused: once more from byte 0, at once.
      bool refused = ex.status == 416 && partial.kept > 0;
      if ((sink.wrongRange || refused) && restarts == 0) {
        log::Printf("updater: %s: the server %s the range; starting again from byte 0",
                    name.c_str(), refused ? "refused" : "answered wrongly to");
        if (Error err = partial.restart()) return {.err = err, .discard = true, .local = true};
        report.done = report.resumedAt = 0;
        send();
        continue;
      }
      if (sink.ignoredRange) {
        log::Printf("updater: %s: the server ignored the range; starting again from byte 0",
                    name.c_str());
        report.resumedAt = 0;
      }
      return finish(partial, sink, ex);
    }
  }

  Attempt finish(Partial& partial, FileSink& sink, const Exchange& ex) {
    if (ex.parse) return {ex.parse};
    if (ex.send) return {Wrap("updater: download", ex.send), ex.transient};
    // The partial file could not be made, or the server answered the range wrongly.
    if (!sink.opened() && ex.stream) return {.err = ex.stream, .local = !sink.wrongRange};
    if (ex.status != 200 && ex.status != 206) {
      bool again = ex.status >= 500 || ex.status == 429;
      return {Errorf("updater: download %s: %s", address.c_str(), ex.statusLine.c_str()), again,
              false, ex.retryAfter};
    }
    Error closed = sink.close();
    if (ex.stream)
      return {.err = Wrap("updater: download", ex.stream),
              .transient = ex.transient,
              .discard = ex.sinkFailed,
              .local = ex.sinkFailed};
    if (closed) return {.err = Wrap("updater: download", closed), .discard = true, .local = true};
    std::int64_t got = partial.kept + sink.streamed;
    if (got != size)
      return {.err = Errorf("updater: %s is %lld bytes, not the %lld listed", name.c_str(),
                            static_cast<long long>(got), static_cast<long long>(size)),
              .discard = true,
              .lied = true};
    if (partial.sha->HexSum() != digest)
      return {
          .err = Errorf("updater: %s isn't the file listed (its SHA-256 differs)", name.c_str()),
          .discard = true,
          .lied = true};
    return {};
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
      if (!sleepFor(ctx, std::min(left, milliseconds(1000)))) return false;
    }
    report.retryIn = 0;
    send();
    return true;
  }
};

}  // namespace

Error Updater::download(const Context& ctx, const std::string& address, const std::string& dest,
                        const Progress& progress, const std::string& name, std::int64_t size,
                        const std::string& digest) const {
  return download(ctx, std::vector<std::string>{address}, dest, progress, name, size, digest);
}

Error Updater::download(const Context& ctx, const std::vector<std::string>& addresses,
                        const std::string& dest, const Progress& progress, const std::string& name,
                        std::int64_t size, const std::string& digest) const {
  if (addresses.empty()) return Errorf("updater: %s: nowhere to download it from", name.c_str());
  // Mirrors (also a single one, which lies outside the update address) are named in the log.
  auto home = base();
  const bool mirrors = addresses.size() > 1 || !home || !addresses[0].starts_with(*home);
  MirrorRound round(addresses.size());
  Download d{*this, ctx, addresses[0], name, size, digest, progress, Report{.total = size}};
  d.report.retries = int(limits.retryWaits.size());
  std::vector<std::int64_t> from(addresses.size(), 0);  // bytes each mirror sent
  bool roundTransient = false;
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
    if (!a.err) {
      if (Error err = partial.finish(limits.sync)) {
        partial.discard();
        return Wrap("updater: download", err);
      }
      if (::chmod(partial.path().c_str(), 0755) != 0)
        return SystemError("chmod", partial.path(), errno);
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
    const std::size_t left = round.at();
    if (mirrors && round.next()) {
      log::Printf("updater: %s: switching from mirror %s to %s: %s", name.c_str(),
                  mirror(left).c_str(), mirror(round.at()).c_str(), a.err.message().c_str());
      continue;
    }
    // Every mirror had its turn in this round: wait, then go round again, while retries are left
    // and a failure of the round may mend.
    if (round.allLied() || !roundTransient || n >= d.report.retries) {
      if (roundTransient && n > 0)
        log::Printf("updater: %s: giving up after %d retries: %s", name.c_str(), n,
                    a.err.message().c_str());
      return a.err;
    }
    milliseconds wait = limits.retryWaits[std::size_t(n)];
    if (auto asked = retryAfter(a.retryAfter))
      wait = std::max(wait, std::min(*asked, limits.longestRetryAfter));
    log::Printf("updater: %s: retry %d of %d in %.1f s: %s", name.c_str(), n + 1, d.report.retries,
                double(wait.count()) / 1000, a.err.message().c_str());
    if (!d.wait(wait, n + 1)) return a.err;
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

Result<bool> Updater::Update(const Context& ctx, const updates::Manifest& manifest,
                             const Progress& progress) {
  const std::string& v = manifest.Version;
  std::string current = Installed();
  if (v == current) {
    // A version installed before lists were kept beside it gets the one just checked.
    std::string folder = Dir + "/versions/" + v;
    if (checked.version == v && !fs::exists(folder + "/manifest.json")) (void)keepList(folder);
    return false;
  }
  if (!updates::Newer(v, current) || updates::Newer(Floor(), v)) return Fail(ErrOlder);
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
  // Another launcher may have installed this version, or a newer one, meanwhile.
  current = Installed();
  if (v == current || updates::Newer(current, v)) {
    log::Printf("updater: %s is installed already", current.c_str());
    return false;
  }
  // A release rolling out to a share of the installations is, for the others, not offered yet:
  // they stay on the installed version.
  if (heldBack(manifest)) return false;
  const std::vector<std::string> bases = sources(manifest, *address);
  std::string folder = Dir + "/versions/" + v;
  if (Error err = MakeDirs(folder)) return Fail(err);
  cleanTemporaries(Dir, *gets);
  // Patches start from the installed version's files; the caption counts what is downloaded.
  FindOlder(*this, *gets);
  Tally tally;
  for (const get& g : *gets) {
    tally.total += PlannedBytes(g);
    tally.whole += g.file.Size;
  }

  auto start = Clock::now();
  std::int64_t skipped = 0;
  for (const get& g : *gets) {
    // A verified file of this version left by an earlier, failed update is not fetched again.
    if (intact(g.dest, g.file)) {
      skipped += PlannedBytes(g);
      tally.offset += PlannedBytes(g);
      if (progress)
        progress(Report{.done = tally.offset, .total = tally.total, .whole = tally.whole});
    } else if (Error err = GetFile(*this, ctx, bases, g, progress, tally)) {
      return Fail(err);
    }
  }
  const std::int64_t fetched = tally.offset - skipped;
  // Keep the signed list beside the files, for checking them later.
  if (checked.version == v) {
    if (Error err = keepList(folder)) return Fail(err);
  }
  // The files' names reach the disk before "current" names their folder.
  if (limits.sync) {
    if (Error err = SyncFolder(folder)) return Fail(err);
    if (Error err = SyncFolder(Dir + "/versions")) return Fail(err);
  }
  if (Error err = setCurrent(v)) return Fail(err);
  if (limits.sync) (void)SyncFolder(Dir);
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

Updater::FileState stateOf(const get& g) {
  struct stat st;
  if (::lstat(g.dest.c_str(), &st) != 0) return Updater::FileState::missing;
  return intact(g.dest, g.file) ? Updater::FileState::ok : Updater::FileState::damaged;
}

}  // namespace

Result<std::vector<get>> Updater::kept(const std::string& version) const {
  auto list = keptList(version);
  if (!list) return Fail(list.error());
  return files(*list);
}

Result<updates::Manifest> Updater::keptList(const std::string& version) const {
  std::string folder = Dir + "/versions/" + version;
  std::string what = "updater: the release list kept for " + version;
  auto list = ReadAll(folder + "/manifest.json", MaxListSize);
  if (!list) return Fail(Wrap(what, list.error()));
  auto signature = ReadAll(folder + "/manifest.json.sig", MaxSignatureSize);
  if (!signature) return Fail(Wrap(what, signature.error()));
  auto manifest = updates::Verify(*list, *signature, Keys);
  if (!manifest) return Fail(Wrap(what, manifest.error()));
  if (manifest->Version != version)
    return Fail(Errorf("%s is for %s", what.c_str(), manifest->Version.c_str()));
  return manifest;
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

Error Updater::Repair(const Context& ctx, const Progress& progress) {
  std::string v = currentVersion();
  if (v.empty())
    return Error::New("updater: the game isn't installed yet: it needs one update first");
  auto address = base();
  if (!address) return address.error();
  FolderLock lock;
  if (Error err = lock.take(*this, ctx, progress, Report{})) return err;
  auto list = keptList(v);
  if (!list) return list.error();
  auto gets = files(*list);
  if (!gets) return gets.error();
  const std::vector<std::string> bases = sources(*list, *address);
  std::vector<get> broken;
  std::int64_t total = 0;
  for (const get& g : *gets) {
    if (stateOf(g) == FileState::ok) continue;
    broken.push_back(g);
    total += g.file.Size;
  }
  cleanTemporaries(Dir, broken);
  if (broken.empty()) return {};
  // No patches here: the file they would start from is the damaged one.
  Tally tally{.total = 0, .whole = total};
  for (const get& g : broken) tally.total += PlannedBytes(g);
  for (const get& g : broken) {
    log::Printf("updater: repairing %s", g.dest.c_str());
    if (Error err = GetFile(*this, ctx, bases, g, progress, tally)) return err;
  }
  if (limits.sync) {
    if (Error err = SyncFolder(Dir + "/versions/" + v)) return err;
  }
  log::Printf("updater: repaired %s: %zu files downloaded again", v.c_str(), broken.size());
  return {};
}

}  // namespace kestrel::updater
