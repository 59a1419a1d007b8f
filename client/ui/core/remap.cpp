/*
 * Builds the key-name table once, on first use, and answers which keys a raw source presses. When
 * the shared Remap is installed, its bound keys come first, then the source's own key.
 */
#include "client/ui/core/remap.hpp"

#include <unordered_map>

namespace kestrel::ui {

std::optional<Remapping> Remap;
std::map<std::string, std::string> KeyRenames;

namespace {

std::unordered_map<std::string, Key> makeKeyNames() {
  std::unordered_map<std::string, Key> m;
  for (int i = 0; i < app::KeyCount; i++)
    m[app::KeyName(static_cast<Key>(i))] = static_cast<Key>(i);
  m["Esc"] = Key::Escape;
  m["Del"] = Key::Delete;
  // Bare digits map by offset from Digit0, so "7" gives Digit0 + 7.
  for (int d = 0; d <= 9; d++) {
    m[std::string(1, static_cast<char>('0' + d))] =
        static_cast<Key>(static_cast<int>(Key::Digit0) + d);
  }
  return m;
}

}  // namespace

std::optional<Key> keyByName(std::string_view name) {
  static const std::unordered_map<std::string, Key> names = makeKeyNames();
  auto it = names.find(std::string(name));
  if (it == names.end()) return std::nullopt;
  return it->second;
}

std::vector<Key> sourceKeys(Source s) {
  if (!Remap) {
    if (s.Mouse) return {};
    return {s.Key};
  }
  std::vector<Key> keys;
  if (auto it = Remap->Bound.find(s); it != Remap->Bound.end()) keys = it->second;
  // A mouse button never presses a key of its own, and a key stops pressing itself once Moved
  // lists it.
  if (!s.Mouse && !Remap->Moved.contains(s.Key)) keys.push_back(s.Key);
  return keys;
}

}  // namespace kestrel::ui
