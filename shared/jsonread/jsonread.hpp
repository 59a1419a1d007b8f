// Lenient JSON reading over nlohmann/json, for every JSON document the programs read (the release
// list, theme descriptions, the item icon sheet):
//
// - member names match a record's field names exactly or else without regard to case (ASCII case,
//   plus the four non-ASCII letters that fold onto ASCII: U+017F, U+0130, U+0131, U+212A);
// - members that the record does not define are ignored; members are applied in document order,
//   so a later member of the same field wins (objects and tables merge into what is there);
// - null leaves a text, number or record unchanged, and empties a table, a list or an optional
//   record;
// - a value of the wrong type is an error; integers must be written as integers in range.
//
// All errors start with "json: ". nlohmann's exceptions never leave this helper.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shared/errors/errors.hpp"

namespace kestrel::jsonread {

using Value = nlohmann::ordered_json;  // keeps members in document order

// Parse the whole text as one JSON value (nothing but white space may follow it).
Result<Value> Parse(std::string_view text);
Result<Value> Parse(std::span<const uint8_t> bytes);

// The JSON type of a value as a word: "object", "array", "string", "number", "bool", "null".
std::string_view Kind(const Value& v);

// The key folded for case-insensitive matching (ASCII upper case, and the four non-ASCII letters
// above folded onto theirs).
std::string FoldName(std::string_view key);

// The error "json: <path>: want <want>, got <kind of v>".
Error TypeError(std::string_view path, std::string_view want, const Value& v);

// Path of a member below a path: "a" + "b" = "a.b"; "" + "b" = "b".
std::string Join(std::string_view path, std::string_view member);

// One field of a record: its JSON name and how to read a member's value into it.
struct Field {
  std::string_view name;
  std::function<Error(const Value& v, const std::string& path)> read;
};

// v must be an object (or null: nothing happens). Each member, in document order, is passed to
// the field it names; unknown members are skipped. The first error is returned.
Error ReadObject(const Value& v, std::string_view path, std::initializer_list<Field> fields);

// Scalars. null leaves out unchanged.
Error ReadString(const Value& v, std::string_view path, std::string& out);
Error ReadInt64(const Value& v, std::string_view path, std::int64_t& out);
Error ReadInt(const Value& v, std::string_view path, int& out);  // within int's range
Error ReadFloat(const Value& v, std::string_view path, double& out);
Error ReadBool(const Value& v, std::string_view path, bool& out);

// A fixed-length list of integers: the array's first out.size() numbers, later ones dropped
// unread, missing ones 0. null leaves out unchanged.
Error ReadInts(const Value& v, std::string_view path, std::span<int> out);
// A list of texts, replacing out. null empties out.
Error ReadStrings(const Value& v, std::string_view path, std::vector<std::string>& out);

// v must be an object whose members become entries of out (keys verbatim, no case folding; later
// duplicates replace earlier ones; existing entries stay). Each entry starts default-constructed.
// null as v empties out.
template <typename T, typename ReadElem>
Error ReadTable(const Value& v, std::string_view path, std::map<std::string, T>& out,
                ReadElem read_elem) {
  if (v.is_null()) {
    out.clear();
    return {};
  }
  if (!v.is_object()) return TypeError(path, "an object", v);
  for (const auto& [key, elem] : v.items()) {
    T value{};
    if (Error e = read_elem(elem, Join(path, key), value)) return e;
    out.insert_or_assign(key, std::move(value));
  }
  return {};
}

// null resets out; otherwise out is made present (keeping what it holds) and read_elem reads v
// into it.
template <typename T, typename ReadElem>
Error ReadOptional(const Value& v, std::string_view path, std::optional<T>& out,
                   ReadElem read_elem) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  if (!out) out.emplace();
  return read_elem(v, std::string(path), *out);
}

}  // namespace kestrel::jsonread
