// Drag and drop: a press on a source becomes a drag once the pointer has moved far enough with
// the button held; targets that accept the payload light up under it and the first accepting
// target built in the tick of the release that is not hidden under a window drawn above it
// takes the drop. A payload released over nothing is
// left "loose" for one tick so the caller can react to it.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "client/ui/core/frame.hpp"
#include "client/ui/theme/types.hpp"

namespace kestrel::ui {

class Window;

// What a DragValue holds: a trivially copyable value of at most 16 bytes.
template <class T>
concept SmallDragValue = std::is_trivially_copyable_v<T> && !std::is_array_v<T> &&
                         sizeof(T) <= 16 && std::is_same_v<T, std::remove_cv_t<T>>;

// A small value of the source's own type (a pair of indices, an item's bag and cell), with its
// type: read back as any other type it is nothing. It is copied byte for byte and allocates
// nothing. The type is told by the address of a variable made for it, so a value does not cross
// between separately linked copies of the toolkit.
class DragValue {
 public:
  template <SmallDragValue T>
  void Set(const T& v) {
    bytes_ = {};
    std::memcpy(bytes_.data(), &v, sizeof(T));
    tag_ = &tagOf<T>;
  }
  // The value when it was set as a T, else nothing.
  template <SmallDragValue T>
  std::optional<T> Get() const {
    if (tag_ != &tagOf<T>) return std::nullopt;
    std::array<std::byte, sizeof(T)> raw;
    std::memcpy(raw.data(), bytes_.data(), sizeof(T));
    return std::bit_cast<T>(raw);
  }
  bool Empty() const { return tag_ == nullptr; }
  void Reset() { *this = DragValue{}; }
  // Equal when both are empty or hold the same type with the same bytes.
  bool operator==(const DragValue&) const = default;

 private:
  template <class T>
  static constexpr char tagOf = 0;

  std::array<std::byte, 16> bytes_{};  // the value, then zeros
  const char* tag_ = nullptr;          // &tagOf<T>, or none
};

// What is being dragged. Passed and copied by value.
struct DragPayload {
  std::string Kind{};  // targets decide by it whether they accept
  std::string ID{};
  std::string Icon{};  // drawn under the pointer
  std::string Label{};
  int Qty = 0;           // quantity shown on the slot under the pointer
  bool Partial = false;  // part of a stack; set by DragSource, the source's value is replaced
  std::vector<std::string> IDs{};  // several things dragged together
  int64_t Value = 0;               // a number for the target: an item's index or its id
  DragValue Typed{};               // a small value of the source's own type

  // More than one id in IDs.
  bool Many() const { return IDs.size() > 1; }
};

// How far (in logical pixels) the pointer must move from the press before a candidate becomes
// a drag.
constexpr double dragThreshold = 3;

// The caller's drag-and-drop state, kept across ticks and attached to every frame as Drag.
struct Drag {
  std::optional<DragPayload> candidate;  // pressed on a source, not yet moved far enough
  double pressX = 0, pressY = 0;
  std::optional<DragPayload> active;  // being dragged
  std::optional<DragPayload> loose;   // released over no target in the previous tick
  // The previous tick's windows in drawing order, so that a target hidden under a window drawn
  // above it takes no drop also when no Layout keeps that list.
  std::vector<builtRect> lastWindows;
  // Marks a target shows this tick above the dragged item (a drop check's verdict), so that the
  // item under the pointer never hides them; drawn and cleared when the frame finishes.
  std::vector<DrawStep> above;

  std::optional<DragPayload> Active() const { return active; }
  std::optional<DragPayload> Loose() const { return loose; }
};

// The same for a frame's Drag, which may be absent: nothing then.
std::optional<DragPayload> Active(const Drag* d);
std::optional<DragPayload> Loose(const Drag* d);

// Whether a target takes a payload. An empty function takes nothing.
using DropAccepts = std::function<bool(const DragPayload&)>;

// Makes r a place a drag can start from, for a left press inside it. The press is neither
// required to be untaken nor taken, so it may also select what lies under it; of overlapping
// sources the last one built wins.
void DragSource(Frame& f, Rect r, DragPayload payload);
// Whether DragSource would take a payload for r this tick: a source that makes its payload
// at some cost asks this first.
bool dragMayStart(const Frame& f, Rect r);

// A drop target whose highlight goes into the frame's main drawing list. Answers the payload
// when it was dropped here this tick.
std::optional<DragPayload> DropTarget(Frame& f, Rect r, const DropAccepts& accepts);
// The same with the highlight drawn among the window's content.
std::optional<DragPayload> DropTarget(Window& w, Rect r, const DropAccepts& accepts);
// The part both share; record places the highlight's drawing step.
std::optional<DragPayload> dropTarget(Frame& f, const DropAccepts& accepts,
                                      const std::function<void(DrawStep)>& record, Rect r);

// updateDrag (run by Frame::Begin) and finishDrag (run by Frame::Finish) are declared in
// frame.hpp.

}  // namespace kestrel::ui
