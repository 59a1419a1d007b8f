// DrawStep: one recorded drawing step, a callable that draws onto a target image with copies of
// the values it needs. Steps live inline (no heap block per step) when their values fit, and a
// step whose type can be compared (a struct with operator==) lets a frame tell whether it
// draws exactly what the previous frame drew, so an idle window need not draw again.
#pragma once

#include <concepts>
#include <cstddef>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

#include "client/gfx/gfx.hpp"

namespace kestrel::ui {

class DrawStep {
 public:
  // Room for the values of nearly every step; larger ones go to the heap.
  static constexpr size_t kInline = 184;

  DrawStep() = default;
  template <class F>
  requires(!std::same_as<std::remove_cvref_t<F>, DrawStep> &&
           std::invocable<const std::remove_cvref_t<F>&, gfx::Image&>)
      DrawStep(F&& f) {  // NOLINT(google-explicit-constructor): steps are written as lambdas
    using T = std::remove_cvref_t<F>;
    if constexpr (fitsInline<T>()) {
      obj_ = ::new (static_cast<void*>(buf_)) T(std::forward<F>(f));
    } else {
      obj_ = new T(std::forward<F>(f));
    }
    ops_ = &opsFor<T>;
  }
  DrawStep(DrawStep&& o) noexcept { take(o); }
  DrawStep& operator=(DrawStep&& o) noexcept {
    if (this != &o) {
      reset();
      take(o);
    }
    return *this;
  }
  DrawStep(const DrawStep&) = delete;
  DrawStep& operator=(const DrawStep&) = delete;
  ~DrawStep() { reset(); }

  void operator()(gfx::Image& dst) const {
    if (ops_) ops_->run(obj_, dst);
  }
  explicit operator bool() const { return ops_ != nullptr; }
  // Same kind of step with equal values. Steps whose type has no comparison (lambdas) are
  // never equal, which only costs a redraw.
  bool operator==(const DrawStep& o) const {
    return ops_ != nullptr && ops_ == o.ops_ && ops_->equal != nullptr && ops_->equal(obj_, o.obj_);
  }

 private:
  struct Ops {
    void (*run)(const void*, gfx::Image&);
    void (*move)(void* to, void* from);  // move-constructs an inline step
    void (*destroy)(void*, bool heap);
    bool (*equal)(const void*, const void*);  // null when the type cannot be compared
    bool heap;
  };

  template <class T>
  static constexpr bool fitsInline() {
    return sizeof(T) <= kInline && alignof(T) <= alignof(std::max_align_t) &&
           std::is_nothrow_move_constructible_v<T>;
  }

  template <class T>
  static constexpr Ops opsFor{
      [](const void* p, gfx::Image& dst) { (*static_cast<const T*>(p))(dst); },
      [](void* to, void* from) { ::new (to) T(std::move(*static_cast<T*>(from))); },
      [](void* p, bool heap) {
        if (heap) {
          delete static_cast<T*>(p);
        } else {
          static_cast<T*>(p)->~T();
        }
      },
      [] {
        if constexpr (std::equality_comparable<T>) {
          return +[](const void* a, const void* b) {
            return *static_cast<const T*>(a) == *static_cast<const T*>(b);
          };
        } else {
          return static_cast<bool (*)(const void*, const void*)>(nullptr);
        }
      }(),
      !fitsInline<T>(),
  };

  void take(DrawStep& o) noexcept {
    ops_ = o.ops_;
    if (!ops_) return;
    if (ops_->heap) {
      obj_ = o.obj_;
    } else {
      ops_->move(buf_, o.obj_);
      obj_ = buf_;
      ops_->destroy(o.obj_, false);
    }
    o.ops_ = nullptr;
    o.obj_ = nullptr;
  }
  void reset() noexcept {
    if (ops_) ops_->destroy(obj_, ops_->heap);
    ops_ = nullptr;
    obj_ = nullptr;
  }

  const Ops* ops_ = nullptr;
  void* obj_ = nullptr;
  alignas(std::max_align_t) unsigned char buf_[kInline];
};

// StepOf<draw>(values...) records a call of draw(dst, values...): a step that compares by its
// values, so a frame that draws the same again can be told from one that does not. Every value
// needs ==; texts and arrays go in as views of what the frame keeps (Frame::Keep).
template <auto Draw, class... Args>
struct Recorded {
  std::tuple<Args...> values;
  void operator()(gfx::Image& dst) const {
    std::apply([&dst](const Args&... v) { Draw(dst, v...); }, values);
  }
  bool operator==(const Recorded&) const = default;
};

template <auto Draw, class... Args>
Recorded<Draw, std::decay_t<Args>...> StepOf(Args&&... values) {
  return {{std::forward<Args>(values)...}};
}

}  // namespace kestrel::ui
