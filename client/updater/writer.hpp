// A file writer that writes and digests on a second thread, so that receiving and decrypting the
// next bytes overlaps with writing and hashing the last ones. Memory stays bounded: 64 buffers
// of 16 KiB, reused.
#pragma once

#include <openssl/evp.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shared/errors/errors.hpp"

namespace kestrel::updater {

class Writer {
 public:
  // Writes to fd (path names it in messages) and feeds sha, in the order the bytes came.
  Writer(int fd, std::string path, EVP_MD_CTX* sha);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // push queues a chunk (written whole, or in 16 KiB pieces); false once a write has failed.
  bool push(const char* data, std::size_t n);
  // finish writes what is queued and stops the thread: the first write failure, or none.
  Error finish();
  // Bytes written and digested so far.
  std::int64_t written() const { return written_.load(); }

 private:
  static constexpr std::size_t kChunk = 16 * 1024;
  static constexpr std::size_t kBuffers = 64;

  void run();
  void queueCurrent();

  int fd_;
  std::string path_;
  EVP_MD_CTX* sha_;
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
};

}  // namespace kestrel::updater
