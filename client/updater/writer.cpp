#include "client/updater/writer.hpp"

#include <unistd.h>

#include <cerrno>

#include "client/updater/internal.hpp"

namespace kestrel::updater {

Writer::Writer(int fd, std::string path, EVP_MD_CTX* sha)
    : fd_(fd), path_(std::move(path)), sha_(sha), buffers_(kBuffers) {
  for (std::size_t i = 0; i < kBuffers; i++) {
    buffers_[i].reserve(kChunk);
    free_.push_back(int(i));
  }
  thread_ = std::thread([this] { run(); });
}

Writer::~Writer() {
  (void)finish();
}

bool Writer::push(const char* data, std::size_t n) {
  while (n > 0) {
    if (current_ < 0) {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [this] { return !free_.empty() || failed_; });
      if (failed_) return false;
      current_ = free_.front();
      free_.pop_front();
    }
    std::vector<char>& buf = buffers_[std::size_t(current_)];
    std::size_t take = std::min(n, kChunk - buf.size());
    buf.insert(buf.end(), data, data + take);
    data += take;
    n -= take;
    if (buf.size() == kChunk) queueCurrent();
  }
  // What arrived goes to the file now, full buffer or not: on a slow or stalled stream the bytes
  // must not wait in memory for the rest of a buffer.
  queueCurrent();
  std::lock_guard lock(mu_);
  return !failed_;
}

void Writer::queueCurrent() {
  if (current_ < 0 || buffers_[std::size_t(current_)].empty()) return;
  std::lock_guard lock(mu_);
  full_.push_back(current_);
  current_ = -1;
  cv_.notify_all();
}

Error Writer::finish() {
  if (!thread_.joinable()) return err_;
  if (current_ >= 0 && !buffers_[std::size_t(current_)].empty()) queueCurrent();
  {
    std::lock_guard lock(mu_);
    done_ = true;
    cv_.notify_all();
  }
  thread_.join();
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
      skip = failed_;
    }
    std::vector<char>& buf = buffers_[std::size_t(index)];
    Error err;
    for (std::size_t off = 0; !skip && off < buf.size();) {
      ssize_t w = ::write(fd_, buf.data() + off, buf.size() - off);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        err = SystemError("write", path_, errno);
        break;
      }
      off += std::size_t(w);
    }
    if (!skip && !err) {
      EVP_DigestUpdate(sha_, buf.data(), buf.size());
      written_ += std::int64_t(buf.size());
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

}  // namespace kestrel::updater
