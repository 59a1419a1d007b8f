#include "client/ui/core/focus.hpp"

#include <algorithm>
#include <vector>

#include "client/ui/core/frame.hpp"
#include "client/ui/core/input.hpp"

namespace kestrel::ui {

namespace {

// The focus lives on the frame loop's thread from tick to tick, as the tick counter does.
struct focusCarry {
  const void* owner = nullptr;
  bool ownerBuilt = false;         // the owner has been built as the owner since given it
  bool seen = false;               // the owner was built this tick
  bool escapeOwned = true;         // the owner lets go on Escape, so it owns the key
  int tab = 0;                     // +1 or -1: the owner asked this tick to pass the focus on
  bool clicked = false;            // the tick's click, before any window held it back
  Input* in = nullptr;             // the current tick's input (kept alive by the frame module)
  std::vector<const void*> order;  // the fields built this tick, in order: the Tab order
};

focusCarry& carry() {
  thread_local focusCarry c;
  return c;
}

void markInput(focusCarry& c) {
  if (c.in == nullptr) return;
  c.in->KeysOwned = c.owner != nullptr;
  c.in->EscapeOwned = c.escapeOwned;
}

void give(focusCarry& c, const void* key) {
  if (c.owner != key) c.ownerBuilt = false;
  c.owner = key;
  c.escapeOwned = true;
  if (key != nullptr) c.seen = true;  // given this tick: it has until the next to be built
  markInput(c);
}

}  // namespace

namespace detail {

void beginFocus(Input& in) {
  focusCarry& c = carry();
  // An owner that was not built in the tick that ended is gone (its window closed).
  if (c.owner != nullptr && !c.seen) c.owner = nullptr;
  const int n = static_cast<int>(c.order.size());
  int dir = c.tab;
  // Tab that nobody took while no field was focused focuses the first (or, with Shift, the
  // last) field.
  if (dir == 0 && c.owner == nullptr && c.in != nullptr && c.in->Pressed(Key::Tab)) {
    dir = c.in->Shift ? -1 : 1;
  }
  c.in = &in;
  if (dir != 0 && n > 0) {
    const auto at = std::find(c.order.begin(), c.order.end(), c.owner);
    const int i = static_cast<int>(at - c.order.begin());
    const int next = at == c.order.end() ? (dir > 0 ? 0 : n - 1) : ((i + dir) % n + n) % n;
    give(c, c.order[next]);
  }
  c.tab = 0;
  c.order.clear();
  c.seen = false;
  c.clicked = in.Clicked;
  markInput(c);
}

const void* focusOwner() {
  return carry().owner;
}

void setFocus(const void* key) {
  give(carry(), key);
}

}  // namespace detail

FieldTurn::FieldTurn(Frame& f, const void* key, bool& focused, FieldMark& mark, Rect box,
                     FieldRole role, Rect also)
    : f_(f), key_(key), flag_(focused), mark_(mark) {
  focusCarry& c = carry();
  Input& in = *f.In();
  if (role == FieldRole::Field) c.order.push_back(key);
  if (focused != mark.shown) {
    // The caller changed the flag since the field last showed it: that moves the focus.
    if (focused) {
      give(c, key);
    } else if (c.owner == key) {
      give(c, nullptr);
    }
  } else if (c.owner == key && mark.built == 0 && c.ownerBuilt) {
    // A state never built before, sitting where the owner's state sat: not the owner.
    give(c, nullptr);
  }
  if (role == FieldRole::Always) give(c, key);
  if (in.Clicked && box.Contains(in.MouseX, in.MouseY) && in.TakeClick()) {
    clicked_ = true;
    if (role == FieldRole::Field) give(c, key);
  } else if (c.clicked && !box.Contains(in.MouseX, in.MouseY) &&
             !also.Contains(in.MouseX, in.MouseY) && c.owner == key && role == FieldRole::Field) {
    give(c, nullptr);  // a click elsewhere
  }
  focused_ = c.owner == key;
  if (focused_) {
    c.seen = true;
    c.ownerBuilt = true;
    c.escapeOwned = role == FieldRole::Field;
    markInput(c);
    in.OwnerTurn = true;
    if (role == FieldRole::Field) {
      if (in.TakeKey(Key::Tab)) c.tab = in.Shift ? -1 : 1;  // moves at the next tick
      if (in.TakeKey(Key::Escape)) Release();
    }
  }
  flag_ = focused_;
  mark_.shown = focused_;
  mark_.built = currentTick();
}

void FieldTurn::Release() {
  focusCarry& c = carry();
  if (c.owner == key_) give(c, nullptr);
  focused_ = false;
  flag_ = false;
  mark_.shown = false;
  f_.In()->OwnerTurn = false;
}

FieldTurn::~FieldTurn() {
  f_.In()->OwnerTurn = false;
}

ModalTurn::ModalTurn(Input& in) : in_(in), was_(in.OwnerTurn) {
  in.OwnerTurn = true;
}

ModalTurn::~ModalTurn() {
  in_.OwnerTurn = was_;
}

}  // namespace kestrel::ui
