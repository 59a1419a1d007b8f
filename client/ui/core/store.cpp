#include "client/ui/core/store.hpp"

#include <thread>

namespace kestrel::ui {

struct alignas(std::max_align_t) FrameStore::Block {
  Block* next = nullptr;
  std::size_t size = 0;  // bytes after the header
  std::size_t used = 0;
  std::byte* bytes() { return reinterpret_cast<std::byte*>(this + 1); }
};

namespace {

using Block = FrameStore::Block;

// New blocks hold at least this much; a larger text gets a block of its own size.
constexpr std::size_t kBlockBytes = 16 * 1024;
// Blocks kept for the next frames: enough for two frames alive at once.
constexpr int kPooled = 32;

// The blocks of frames that ended. Like the frame's list pool, only the first thread that
// keeps anything shares it (the toolkit runs on one thread), and it is never freed, since
// frames may end during the program's static destruction.
struct blockPool {
  Block* free = nullptr;
  int count = 0;
};
blockPool* pool() {
  static const std::thread::id owner = std::this_thread::get_id();
  static blockPool* const p = new blockPool;
  return std::this_thread::get_id() == owner ? p : nullptr;
}

Block* newBlock(std::size_t n) {
  const std::size_t size = std::max(n, kBlockBytes);
  void* mem = ::operator new(sizeof(Block) + size);
  Block* b = ::new (mem) Block;
  b->size = size;
  return b;
}

void freeBlock(Block* b) {
  b->~Block();
  ::operator delete(static_cast<void*>(b));
}

// takeBlock answers an empty block with room for n bytes: the first pooled one that is large
// enough, or a new one.
Block* takeBlock(std::size_t n) {
  if (blockPool* p = pool()) {
    for (Block** at = &p->free; *at != nullptr; at = &(*at)->next) {
      Block* b = *at;
      if (b->size < n) continue;
      *at = b->next;
      p->count--;
      b->next = nullptr;
      b->used = 0;
      return b;
    }
  }
  return newBlock(n);
}

}  // namespace

void* FrameStore::raw(std::size_t n, std::size_t align) {
  if (Block* b = blocks_) {
    const std::size_t at = (b->used + align - 1) / align * align;
    if (at + n <= b->size) {
      b->used = at + n;
      return b->bytes() + at;
    }
  }
  Block* b = takeBlock(n);
  b->next = blocks_;
  blocks_ = b;
  b->used = n;
  return b->bytes();
}

void FrameStore::release() noexcept {
  blockPool* p = pool();
  while (Block* b = blocks_) {
    blocks_ = b->next;
    if (p != nullptr && p->count < kPooled) {
      b->next = p->free;
      p->free = b;
      p->count++;
    } else {
      freeBlock(b);
    }
  }
}

std::size_t FrameStore::Used() const {
  std::size_t n = 0;
  for (const Block* b = blocks_; b != nullptr; b = b->next) n += b->used;
  return n;
}

}  // namespace kestrel::ui
