/*
 * Reads theme.json values from nlohmann's ordered JSON into plain C++ fields, turning parse
 * exceptions and type mismatches into Error values that carry a dotted path such as "font.size" or
 * "icons.names[2]". ReadObject matches members to fields, and each field's reader calls a typed
 * reader here with the path grown by Join.
 */
#include "client/ui/themejson.hpp"

#include <limits>

namespace kestrel::ui::json {

namespace {

// is_number is tested before is_boolean; any other kind is named null.
std::string_view Kind(const Value& v) {
  if (v.is_object()) return "object";
  if (v.is_array()) return "array";
  if (v.is_string()) return "string";
  if (v.is_number()) return "number";
  if (v.is_boolean()) return "bool";
  return "null";
}

// An error at the root, whose path is empty, names its location "value".
Error TypeError(const std::string& path, std::string_view want, const Value& v) {
  return Errorf("%s: want %.*s, got %.*s", path.empty() ? "value" : path.c_str(),
                static_cast<int>(want.size()), want.data(), static_cast<int>(Kind(v).size()),
                Kind(v).data());
}

bool EqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    char x = a[i], y = b[i];
    // Only ASCII letters fold, so other bytes must match exactly.
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string Join(const std::string& path, std::string_view member) {
  // Join("", "font") is "font"; Join("font", "size") is "font.size".
  return path.empty() ? std::string(member) : path + "." + std::string(member);
}

}  // namespace

Result<Value> Parse(std::string_view text) {
  try {
    return Value::parse(text.begin(), text.end());
  } catch (const std::exception& e) {
    // nlohmann prefixes its messages with "[json.exception.<kind>] "; the rest reads well.
    std::string msg = e.what();
    if (auto at = msg.find("] "); msg.starts_with("[json.exception") && at != std::string::npos)
      msg.erase(0, at + 2);
    return Fail(Error::New(msg));
  }
}

Error ReadObject(const Value& v, const std::string& path, std::initializer_list<Field> fields) {
  if (v.is_null()) return {};
  if (!v.is_object()) return TypeError(path, "an object", v);
  for (const auto& [key, member] : v.items()) {
    for (const Field& f : fields) {
      // Members are visited in document order and each goes to the first field whose name matches;
      // unmatched members are skipped, and a repeated member is read again, so the later one wins.
      // The path uses the field's spelling, not the member's.
      if (!EqualFold(key, f.name)) continue;
      if (Error e = f.read(member, Join(path, f.name))) return e;
      break;
    }
  }
  return {};
}

Error ReadString(const Value& v, const std::string& path, std::string& out) {
  if (v.is_null()) return {};
  if (!v.is_string()) return TypeError(path, "a string", v);
  out = v.get<std::string>();
  return {};
}

Error ReadInt(const Value& v, const std::string& path, int& out) {
  if (v.is_null()) return {};
  // Unsigned values are checked first so a number above INT64_MAX is never read as int64_t;
  // floating-point values pass neither test and get a type error.
  if (v.is_number_unsigned()) {
    auto n = v.get<uint64_t>();
    if (n > static_cast<uint64_t>(std::numeric_limits<int>::max()))
      return Errorf("%s: number out of range", path.c_str());
    out = static_cast<int>(n);
    return {};
  }
  if (v.is_number_integer()) {
    auto n = v.get<int64_t>();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
      return Errorf("%s: number out of range", path.c_str());
    out = static_cast<int>(n);
    return {};
  }
  return TypeError(path, "an integer", v);
}

Error ReadFloat(const Value& v, const std::string& path, double& out) {
  if (v.is_null()) return {};
  if (!v.is_number()) return TypeError(path, "a number", v);
  out = v.get<double>();
  return {};
}

Error ReadBool(const Value& v, const std::string& path, bool& out) {
  if (v.is_null()) return {};
  if (!v.is_boolean()) return TypeError(path, "a bool", v);
  out = v.get<bool>();
  return {};
}

Error ReadInts(const Value& v, const std::string& path, int* out, size_t n) {
  if (v.is_null()) return {};
  if (!v.is_array()) return TypeError(path, "an array", v);
  // Elements beyond the n-th are skipped unread, as a fixed-size array would.
  for (size_t i = 0; i < v.size() && i < n; i++) {
    if (Error e = ReadInt(v[i], Sprintf("%s[%zu]", path.c_str(), i), out[i])) return e;
  }
  return {};
}

Error ReadStrings(const Value& v, const std::string& path, std::vector<std::string>& out) {
  // Unlike the other readers, null clears the list instead of leaving it; after a bad element, out
  // keeps the elements read before it.
  if (v.is_null()) {
    out.clear();
    return {};
  }
  if (!v.is_array()) return TypeError(path, "an array", v);
  out.clear();
  out.reserve(v.size());
  for (size_t i = 0; i < v.size(); i++) {
    std::string s;
    if (Error e = ReadString(v[i], Sprintf("%s[%zu]", path.c_str(), i), s)) return e;
    out.push_back(std::move(s));
  }
  return {};
}

Error ReadTable(
    const Value& v, const std::string& path,
    const std::function<Error(const std::string&, const Value&, const std::string&)>& entry) {
  if (v.is_null()) return {};
  if (!v.is_object()) return TypeError(path, "an object", v);
  for (const auto& [key, member] : v.items()) {
    // The key is passed as written, while the path joins it onto the table's path.
    if (Error e = entry(key, member, Join(path, key))) return e;
  }
  return {};
}

}  // namespace kestrel::ui::json
