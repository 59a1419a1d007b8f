// A file writer that writes on a second thread, so that receiving and decrypting the next bytes
// overlaps with writing the last ones, and digests the file on a third, reading it back as it
// grows: first the bytes an earlier download left in it, then the new ones. So a resumed download
// does not wait for its kept bytes to be hashed. Memory stays bounded: 16 buffers of 64 KiB,
// reused, and the digest's 1 MiB. When asked, a fourth thread flushes what has been written to
// the disk every few MiB while the download goes on, so that the flush before the rename finds
// little left.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shared/errors/errors.hpp"
#include "shared/updates/updates.hpp"

namespace kestrel::updater {

class Writer {
 public:
  // Writes to fd (path names it in messages) from its current position, kept, on; sha digests
  // the whole file from its start. With flushing, the written bytes are flushed to disk as they
  // accumulate.
  Writer(int fd, std::string path, updates::Sha256* sha, std::int64_t kept, bool flushing);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // push queues a chunk; false once a write has failed. Bytes that do not fill a buffer wait for
  // more, or for queuePartial.
  bool push(const char* data, std::size_t n);
  // queuePartial sends the buffer being filled to the file now (the stream has gone quiet).
  void queuePartial();
  // finish writes what is queued, digests the file to its end and stops the threads: the first
  // failure, or none.
  Error finish();
  // Bytes written so far (after the kept ones).
  std::int64_t written() const { return written_.load(); }

 private:
  static constexpr std::size_t kChunk = 64 * 1024;
  static constexpr std::size_t kBuffers = 16;
  static constexpr std::int64_t kFlushEvery = 16 << 20;

  void run();
  void hashLoop();
  void flushLoop();

  int fd_;
  std::string path_;
  updates::Sha256* sha_;
  std::vector<std::vector<char>> buffers_;
  int current_ = -1;  // the buffer being filled by push, or none

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<int> full_, free_;
  bool done_ = false;
  bool failed_ = false;
  Error err_;
  std::atomic<std::int64_t> written_{0};
  std::thread thread_;

  // The digest follows the file's end: kept_ + written_.
  std::int64_t kept_;
  std::mutex hashMu_;
  std::condition_variable hashCv_;
  bool hashStop_ = false;
  Error hashErr_;
  std::thread hasher_;

  // The flusher: asked to flush whenever kFlushEvery more bytes have been written.
  bool flushing_;
  std::mutex flushMu_;
  std::condition_variable flushCv_;
  std::int64_t flushAsked_ = 0, flushedAt_ = 0;
  bool flushStop_ = false;
  std::thread flusher_;
};

}  // namespace kestrel::updater
