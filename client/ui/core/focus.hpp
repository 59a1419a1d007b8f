// Keyboard focus: which text field owns the keyboard. The owner lasts from tick to tick, so a
// widget built before the field in a tick already knows the keys are not its own: while a field
// owns the keyboard, the Input holds Enter, the arrows, Tab, typed text and the other text keys
// back from everyone but the field (Input::KeysOwned). A click elsewhere or Escape lets go of
// the focus; Tab and Shift+Tab move it to the next or previous field in the order they were
// built. The frame answers and moves the focus (Frame::FocusOwner, Frame::Focus); fields take
// their turn through FieldTurn.
#pragma once

#include <cstdint>

#include "client/ui/theme/types.hpp"

namespace kestrel::ui {

class Frame;
struct Input;

// What a field's caller-kept state remembers for the focus: the focus the field last showed and
// the tick it was last built in. It tells a change the caller made to its Focused flag (which
// moves the focus) from a flag the focus has moved away from since.
class FieldMark {
 public:
  bool operator==(const FieldMark&) const = default;

 private:
  friend class FieldTurn;
  bool shown = false;
  int64_t built = 0;
};

// How a field takes part in the focus.
enum class FieldRole {
  Field,   // focused by a click, Tab or its caller; lets go on Escape or a click elsewhere
  Always,  // always focused while built (a prompt); keeps Escape for the caller, not a Tab stop
};

// FieldTurn is a field's turn at the keyboard, from construction to destruction: it settles
// whether the field owns the focus this tick and, while it does, lets it take the keys it owns.
// The field's Focused flag is brought in line with the focus. Tab and Escape are handled here.
class FieldTurn {
 public:
  // key identifies the field from tick to tick (the address of its caller-kept state); box is
  // where a click focuses it, and a click on also (the field's button) does not let go.
  FieldTurn(Frame& f, const void* key, bool& focused, FieldMark& mark, Rect box, FieldRole role,
            Rect also = {});
  ~FieldTurn();
  FieldTurn(const FieldTurn&) = delete;
  FieldTurn& operator=(const FieldTurn&) = delete;

  bool Focused() const { return focused_; }
  // Whether a click on the box focused it this tick (the click is taken).
  bool Clicked() const { return clicked_; }
  // Lets go of the focus now (a search box does on Enter); the flag follows.
  void Release();

 private:
  Frame& f_;
  const void* key_;
  bool& flag_;
  FieldMark& mark_;
  bool focused_ = false;
  bool clicked_ = false;
};

// ModalTurn: an open popup or dropdown list sits above every field, so while it handles keys
// (from construction to destruction) it may take the keys a focused field owns.
class ModalTurn {
 public:
  explicit ModalTurn(Input& in);
  ~ModalTurn();
  ModalTurn(const ModalTurn&) = delete;
  ModalTurn& operator=(const ModalTurn&) = delete;

 private:
  Input& in_;
  bool was_;
};

namespace detail {
// The focus at the start of a tick: settles last tick's Tab and lost owners and marks the input.
void beginFocus(Input& in);
// The current owner, and moving it (null lets go). Keeps the current input's marks in line.
const void* focusOwner();
void setFocus(const void* key);
}  // namespace detail

}  // namespace kestrel::ui
