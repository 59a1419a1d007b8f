// Lenient JSON reading for theme.json: member names match fields without regard to ASCII case,
// unknown members are ignored, later members win, null leaves a field as it is, and a value of
// the wrong type is an error. Nothing here throws.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shared/errors/errors.hpp"

namespace kestrel::ui::json {

using Value = nlohmann::ordered_json;  // members in document order

Result<Value> Parse(std::string_view text);

struct Field {
  std::string_view name;
  std::function<Error(const Value&, const std::string& path)> read;
};
// v must be an object (null does nothing); each member goes to the field it names.
Error ReadObject(const Value& v, const std::string& path, std::initializer_list<Field> fields);

Error ReadString(const Value& v, const std::string& path, std::string& out);
Error ReadInt(const Value& v, const std::string& path, int& out);
Error ReadFloat(const Value& v, const std::string& path, double& out);
Error ReadBool(const Value& v, const std::string& path, bool& out);
// Reads up to n integers of an array into out; numbers beyond the n-th are dropped.
Error ReadInts(const Value& v, const std::string& path, int* out, size_t n);
Error ReadStrings(const Value& v, const std::string& path, std::vector<std::string>& out);
// An object's members become entries of a table (keys verbatim).
Error ReadTable(const Value& v, const std::string& path,
                const std::function<Error(const std::string& key, const Value&,
                                          const std::string& path)>& entry);

}  // namespace kestrel::ui::json
