// Program-wide key tables: key names, key renames for rebound keys, and the key remapping that
// an embedding program may install. All of it is touched only on the frame loop's thread.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "client/app/app.hpp"

namespace kestrel::ui {

using Key = app::Key;

// Source is a raw input source: a physical key, or a mouse button (then Key is A, i.e. 0).
struct Source {
  app::Key Key = app::Key::A;
  int Button = 0;
  bool Mouse = false;

  static Source OfKey(app::Key k) { return Source{k, 0, false}; }
  static Source OfButton(int b) { return Source{app::Key::A, b, true}; }
  auto operator<=>(const Source&) const = default;
  bool operator==(const Source&) const = default;
};

// Remapping: which keys a source presses besides (or instead of) its own.
struct Remapping {
  std::map<Source, std::vector<Key>> Bound;  // source -> extra keys it presses
  std::set<Key> Moved;                       // keys that no longer press themselves
};

// Remap is absent unless the embedding program sets it.
extern std::optional<Remapping> Remap;

// KeyRenames maps a key name to the name shown and matched instead; empty by default.
extern std::map<std::string, std::string> KeyRenames;

// keyByName turns a key name into a key: every key's own name, plus "Esc", "Del" and the bare
// digits "0" to "9".
std::optional<Key> keyByName(std::string_view name);

// sourceKeys is the list of keys a source presses under the current remapping, in order.
std::vector<Key> sourceKeys(Source s);

}  // namespace kestrel::ui
