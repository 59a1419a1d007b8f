/*
 * push copies incoming bytes into a fixed set of reusable buffers and hands each full one, through
 * the full_ queue under mu_, to run, which writes buffers in order and returns them to free_.
 * After each write, run raises written_ under hashMu_ to wake hashLoop, which reads the file back
 * from offset zero up to kept_ + written_. With flushing, run also raises flushAsked_ for
 * flushLoop. finish stops the writer, the hasher and the flusher in that order, and the destructor
 * calls it.
 */
#include "client/updater/writer.hpp"

#include <unistd.h>

#include <cerrno>

#include "client/updater/internal.hpp"

namespace kestrel::updater {

Writer::Writer(int fd, std::string path, updates::Sha256* sha, std::int64_t kept, bool flushing)
    : fd_(fd),
      path_(std::move(path)),
      sha_(sha),
      buffers_(kBuffers),
      kept_(kept),
      flushing_(flushing) {
  for (std::size_t i = 0; i < kBuffers; i++) {
    buffers_[i].reserve(kChunk);
    free_.push_back(int(i));
  }
  // A thread that cannot start leaves none running behind the exception.
  try {
    thread_ = std::thread([this] { run(); });
    hasher_ = std::thread([this] { hashLoop(); });
    if (flushing_) flusher_ = std::thread([this] { flushLoop(); });
  } catch (...) {
    (void)finish();
    throw;
  }
}

Writer::~Writer() {
  (void)finish();
}

bool Writer::push(const char* data, std::size_t n) {
  while (n > 0) {
    if (current_ < 0) {
      std::unique_lock lock(mu_);
      // Waits for run to hand back a buffer; a failure also ends the wait, so push cannot block
      // forever once writing has stopped.
      cv_.wait(lock, [this] { return !free_.empty() || failed_; });
      if (failed_) return false;
      current_ = free_.front();
      free_.pop_front();
    }
    std::vector<char>& buf = buffers_[std::size_t(current_)];
    // Example: with 60 KiB already in the buffer and n of 10 KiB, take is 4 KiB, the full buffer
    // is queued, and the loop fetches another buffer for the remaining 6 KiB.
    std::size_t take = std::min(n, kChunk - buf.size());
    buf.insert(buf.end(), data, data + take);
    data += take;
    n -= take;
    if (buf.size() == kChunk) queuePartial();
  }
  std::lock_guard lock(mu_);
  return !failed_;
}

void Writer::queuePartial() {
  // An empty buffer is not queued, so run is never handed a zero-length write.
  if (current_ < 0 || buffers_[std::size_t(current_)].empty()) return;
  std::lock_guard lock(mu_);
  full_.push_back(current_);
  current_ = -1;
  cv_.notify_all();
}

Error Writer::finish() {
  // thread_ is joined below, so a second call, or a call after the writer thread failed to start,
  // only returns the stored result.
  if (!thread_.joinable()) return err_;
  queuePartial();
  {
    std::lock_guard lock(mu_);
    done_ = true;
    cv_.notify_all();
  }
  // Joining the writer first makes written_ final before the hasher is told to stop, so the digest
  // covers every written byte.
  thread_.join();
  {
    std::lock_guard lock(hashMu_);
    hashStop_ = true;
    hashCv_.notify_all();
  }
  if (hasher_.joinable()) hasher_.join();
  // A write failure takes precedence over a read-back failure.
  if (!err_) err_ = hashErr_;
  if (flusher_.joinable()) {
    {
      std::lock_guard lock(flushMu_);
      flushStop_ = true;
      flushCv_.notify_all();
    }
    flusher_.join();
  }
  return err_;
}

void Writer::run() {
  for (;;) {
    int index;
    bool skip;
    {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [this] { return !full_.empty() || done_; });
      if (full_.empty()) return;
      index = full_.front();
      full_.pop_front();
      // After a failure, buffers are still taken and returned to free_ unwritten, so the queue
      // drains and finish can join.
      skip = failed_;
    }
    std::vector<char>& buf = buffers_[std::size_t(index)];
    Error err;
    for (std::size_t off = 0; !skip && off < buf.size();) {
      ssize_t w = ::write(fd_, buf.data() + off, buf.size() - off);
      // Interrupted calls are retried, and a short write continues from off.
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        err = SystemError("write", path_, errno);
        break;
      }
      off += std::size_t(w);
    }
    if (!skip && !err) {
      std::int64_t now;
      {
        std::lock_guard lock(hashMu_);
        now = written_ += std::int64_t(buf.size());
        hashCv_.notify_all();
      }
      if (flushing_) {
        std::lock_guard lock(flushMu_);
        // Example: kFlushEvery is 16 MiB, so one request goes out per 256 full 64 KiB buffers;
        // requests made while flushLoop is busy merge into its next pass.
        if (now - flushAsked_ >= kFlushEvery) {
          flushAsked_ = now;
          flushCv_.notify_all();
        }
      }
    }
    std::lock_guard lock(mu_);
    if (err) {
      failed_ = true;
      err_ = err;
    }
    buf.clear();
    free_.push_back(index);
    cv_.notify_all();
  }
}

void Writer::hashLoop() {
  std::vector<char> buf(1 << 20);
  std::int64_t at = 0;
  for (;;) {
    std::int64_t end;
    {
      std::unique_lock lock(hashMu_);
      hashCv_.wait(lock, [&] { return hashStop_ || kept_ + written_ > at; });
      end = kept_ + written_;
      if (end <= at) return;  // stopped, and digested to the end
    }
    while (at < end) {
      std::size_t want = std::size_t(std::min<std::int64_t>(end - at, std::int64_t(buf.size())));
      // pread reads at an absolute offset, so it leaves the file position that write advances
      // untouched.
      ssize_t got = ::pread(fd_, buf.data(), want, off_t(at));
      if (got < 0 && errno == EINTR) continue;
      // A result of zero means the file holds fewer than kept_ + written_ bytes.
      if (got <= 0) {
        std::lock_guard lock(hashMu_);
        hashErr_ = got < 0 ? SystemError("read", path_, errno)
                           : Errorf("read %s: the file ended early", path_.c_str());
        return;
      }
      sha_->Write(buf.data(), std::size_t(got));
      at += got;
    }
  }
}

void Writer::flushLoop() {
  std::unique_lock lock(flushMu_);
  for (;;) {
    flushCv_.wait(lock, [this] { return flushStop_ || flushAsked_ > flushedAt_; });
    if (flushStop_) return;
    flushedAt_ = flushAsked_;
    // The lock is released around fsync, so run can post new requests while the flush runs.
    lock.unlock();
    // Only a head start for the flush before the rename, which reports failures: none here.
    (void)::fsync(fd_);
    lock.lock();
  }
}

}  // namespace kestrel::updater
