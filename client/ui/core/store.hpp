// FrameStore: storage for what one frame's drawing steps show (texts, short arrays of plain
// values), so that steps hold views instead of copies of their own. What is kept lives until the
// frame ends; its blocks then go back to a pool for the next frame, so a steady tick takes no
// new storage. Items<T> is such a view of an array that compares by content, like string_view.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>

namespace kestrel::ui {

template <class T>
struct Items {
  const T* data = nullptr;
  std::size_t size = 0;

  const T* begin() const { return data; }
  const T* end() const { return data + size; }
  bool empty() const { return size == 0; }
  const T& operator[](std::size_t i) const { return data[i]; }
  operator std::span<const T>() const { return {data, size}; }  // NOLINT: a view either way
  bool operator==(const Items& o) const { return std::equal(begin(), end(), o.begin(), o.end()); }
};

class FrameStore {
 public:
  FrameStore() = default;
  FrameStore(FrameStore&& o) noexcept : blocks_(o.blocks_) { o.blocks_ = nullptr; }
  FrameStore& operator=(FrameStore&& o) noexcept {
    if (this != &o) {
      release();
      blocks_ = o.blocks_;
      o.blocks_ = nullptr;
    }
    return *this;
  }
  FrameStore(const FrameStore&) = delete;
  FrameStore& operator=(const FrameStore&) = delete;
  ~FrameStore() { release(); }

  // Text keeps a followed by b as one text.
  std::string_view Text(std::string_view a, std::string_view b = {}) {
    if (a.size() + b.size() == 0) return {};
    char* p = static_cast<char*>(raw(a.size() + b.size(), 1));
    if (!a.empty()) std::memcpy(p, a.data(), a.size());
    if (!b.empty()) std::memcpy(p + a.size(), b.data(), b.size());
    return {p, a.size() + b.size()};
  }

  // Array keeps copies of values that are copied byte for byte (no texts of their own).
  template <class T>
  requires std::is_trivially_copyable_v<T> Items<T> Array(std::span<const T> values) {
    if (values.empty()) return {};
    T* p = Uninitialized<T>(values.size());
    std::memcpy(static_cast<void*>(p), values.data(), values.size_bytes());
    return {p, values.size()};
  }

  // Each keeps make(item) for every item of from, in order: an array of views made from the
  // caller's values (texts in them kept with Text).
  template <class T, class Range, class Make>
  requires std::is_trivially_destructible_v<T> Items<T> Each(const Range& from, Make make) {
    const std::size_t n = std::size(from);
    if (n == 0) return {};
    T* p = Uninitialized<T>(n);
    std::size_t i = 0;
    for (const auto& item : from) ::new (static_cast<void*>(p + i++)) T(make(item));
    return {p, n};
  }

  // Uninitialized answers room for n values of a type that needs no destruction; the caller
  // constructs them.
  template <class T>
  requires std::is_trivially_destructible_v<T> T* Uninitialized(std::size_t n) {
    return static_cast<T*>(raw(n * sizeof(T), alignof(T)));
  }

  // Bytes kept so far (for tests and figures).
  std::size_t Used() const;

  struct Block;  // defined where the blocks are pooled

 private:
  void* raw(std::size_t n, std::size_t align);
  void release() noexcept;

  Block* blocks_ = nullptr;  // the newest first; only the newest takes more
};

}  // namespace kestrel::ui
