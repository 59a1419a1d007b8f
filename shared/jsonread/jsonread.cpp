#include "shared/jsonread/jsonread.hpp"

#include <exception>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace kestrel::jsonread {

namespace {

// Decodes one UTF-8 sequence at s[i]; returns the code point (or U+FFFD) and advances i.
char32_t DecodeRune(std::string_view s, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  int len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  if (len == 1 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t r = b & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    r = (r << 6) | (c & 0x3F);
  }
  i += len;
  return r;
}

std::string Element(std::string_view path, std::size_t i) {
  return Sprintf("%.*s[%zu]", int(path.size()), path.data(), i);
}

}  // namespace

namespace {

// Builds the document from nlohmann's parse events. nlohmann's own builder looks each member
// name up in the object so far, which makes an object of n members cost n * n (64,000 names:
// seconds); here members are appended, and names that repeat are merged once the object
// closes, as nlohmann would have: the first position keeps the last value.
class Builder {
 public:
  using Number = Value::number_integer_t;
  using Unsigned = Value::number_unsigned_t;
  using Float = Value::number_float_t;
  // An object's members as the list they are (the object's own [] and emplace look names up).
  using Members = Value::object_t::Container;

  Value root;
  std::string error;

  bool null() { return put(Value(nullptr)); }
  bool boolean(bool b) { return put(Value(b)); }
  bool number_integer(Number n) { return put(Value(n)); }
  bool number_unsigned(Unsigned n) { return put(Value(n)); }
  bool number_float(Float n, const std::string&) { return put(Value(n)); }
  bool string(std::string& s) { return put(Value(std::move(s))); }
  bool binary(Value::binary_t& b) { return put(Value::binary(std::move(b))); }

  bool start_object(std::size_t) { return open(Value::object()); }
  bool key(std::string& name) {
    Members& members = *open_.back()->get_ptr<Value::object_t*>();
    members.emplace_back(std::move(name), nullptr);
    slot_ = &members.back().second;
    return true;
  }
  bool end_object() {
    mergeRepeats(*open_.back()->get_ptr<Value::object_t*>());
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) { return open(Value::array()); }
  bool end_array() {
    open_.pop_back();
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error = e.what();
    return false;
  }

 private:
  // Where the next value goes: the root, the end of the open array, or the member just named.
  Value* place() {
    if (open_.empty()) return &root;
    Value* top = open_.back();
    if (top->is_array()) {
      top->get_ptr<Value::array_t*>()->emplace_back();
      return &top->get_ptr<Value::array_t*>()->back();
    }
    return slot_;
  }
  bool put(Value v) {
    *place() = std::move(v);
    return true;
  }
  // Containers are filled in place: their parent is not touched until they close, so the
  // pointers kept here stay valid.
  bool open(Value v) {
    Value* at = place();
    *at = std::move(v);
    open_.push_back(at);
    return true;
  }

  static void mergeRepeats(Value::object_t& object) {
    Members& members = object;
    if (members.size() < 2) return;
    std::unordered_map<std::string_view, std::size_t> first;
    first.reserve(members.size());
    bool repeats = false;
    for (std::size_t i = 0; i < members.size(); i++)
      repeats |= !first.try_emplace(members[i].first, i).second;
    if (!repeats) return;
    // Each name once, where it first appeared, with the value it was given last.
    std::vector<std::size_t> last(members.size(), 0);
    for (std::size_t i = 0; i < members.size(); i++) last[first[members[i].first]] = i;
    Value::object_t merged;
    Members& out = merged;
    for (std::size_t i = 0; i < members.size(); i++) {
      if (first[members[i].first] != i) continue;
      out.emplace_back(members[i].first, std::move(members[last[i]].second));
    }
    object = std::move(merged);
  }

  std::vector<Value*> open_;
  Value* slot_ = nullptr;
};

}  // namespace

Result<Value> Parse(std::string_view text) {
  // nlohmann stops reading at a NUL byte as if the text ended there; a JSON text never holds one.
  if (auto nul = text.find('\0'); nul != std::string_view::npos) {
    return Fail(Errorf("json: a NUL byte at offset %zu", nul));
  }
  Builder builder;
  bool ok = false;
  try {
    ok = Value::sax_parse(text.begin(), text.end(), &builder);
  } catch (const std::exception& e) {
    builder.error = e.what();
  }
  if (ok) return std::move(builder.root);
  // nlohmann's messages start with "[json.exception.parse_error.101] ".
  std::string_view msg = builder.error;
  if (msg.starts_with("[json.exception.")) {
    auto close = msg.find("] ");
    if (close != std::string_view::npos) msg.remove_prefix(close + 2);
  }
  if (msg.empty()) msg = "syntax error";
  return Fail(Error::New("json: " + std::string(msg)));
}

Result<Value> Parse(std::span<const uint8_t> bytes) {
  return Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string_view Kind(const Value& v) {
  switch (v.type()) {
    case Value::value_t::object:
      return "object";
    case Value::value_t::array:
      return "array";
    case Value::value_t::string:
      return "string";
    case Value::value_t::boolean:
      return "bool";
    case Value::value_t::null:
      return "null";
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned:
    case Value::value_t::number_float:
      return "number";
    default:
      return "value";
  }
}

std::string FoldName(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  for (std::size_t i = 0; i < key.size();) {
    auto c = static_cast<unsigned char>(key[i]);
    if (c < 0x80) {
      out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
      ++i;
      continue;
    }
    std::size_t start = i;
    char32_t r = DecodeRune(key, i);
    // The non-ASCII runes whose upper case of their lower case is ASCII; every other rune cannot
    // match an ASCII field name, so it is kept as written.
    switch (r) {
      case 0x017F:  // long s
        out += 'S';
        break;
      case 0x0130:  // capital I with dot above
      case 0x0131:  // dotless i
        out += 'I';
        break;
      case 0x212A:  // Kelvin sign
        out += 'K';
        break;
      default:
        out.append(key.substr(start, i - start));
    }
  }
  return out;
}

Error TypeError(std::string_view path, std::string_view want, const Value& v) {
  if (path.empty())
    return Errorf("json: want %.*s, got %.*s", int(want.size()), want.data(), int(Kind(v).size()),
                  Kind(v).data());
  return Errorf("json: %.*s: want %.*s, got %.*s", int(path.size()), path.data(), int(want.size()),
                want.data(), int(Kind(v).size()), Kind(v).data());
}

std::string Join(std::string_view path, std::string_view member) {
  std::string out(path);
  if (!out.empty()) out += '.';
  out += member;
  return out;
}

Error ReadObject(const Value& v, std::string_view path, std::initializer_list<Field> fields) {
  if (v.is_null()) return {};
  if (!v.is_object()) return TypeError(path, "an object", v);
  for (const auto& [key, member] : v.items()) {
    const Field* field = nullptr;
    for (const Field& f : fields) {
      if (f.name == key) {
        field = &f;
        break;
      }
    }
    if (!field) {
      std::string folded = FoldName(key);
      for (const Field& f : fields) {
        if (FoldName(f.name) == folded) {
          field = &f;
          break;
        }
      }
    }
    if (!field) continue;
    if (Error e = field->read(member, Join(path, field->name))) return e;
  }
  return {};
}

Error ReadString(const Value& v, std::string_view path, std::string& out) {
  if (v.is_null()) return {};
  if (!v.is_string()) return TypeError(path, "a string", v);
  out = v.get_ref<const std::string&>();
  return {};
}

Error ReadInt64(const Value& v, std::string_view path, std::int64_t& out) {
  if (v.is_null()) return {};
  if (v.is_number_integer() && !v.is_number_unsigned()) {
    out = v.get<std::int64_t>();
    return {};
  }
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      out = static_cast<std::int64_t>(u);
      return {};
    }
  }
  if (v.is_number()) {
    return Errorf("json: %.*s: number %s isn't a 64-bit integer", int(path.size()), path.data(),
                  v.dump().c_str());
  }
  return TypeError(path, "an integer", v);
}

Error ReadInt(const Value& v, std::string_view path, int& out) {
  std::int64_t n = out;
  if (Error e = ReadInt64(v, path, n)) return e;
  if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
    return Errorf("json: %.*s: number %s is out of range", int(path.size()), path.data(),
                  v.dump().c_str());
  out = static_cast<int>(n);
  return {};
}

Error ReadFloat(const Value& v, std::string_view path, double& out) {
  if (v.is_null()) return {};
  if (!v.is_number()) return TypeError(path, "a number", v);
  out = v.get<double>();
  return {};
}

Error ReadBool(const Value& v, std::string_view path, bool& out) {
  if (v.is_null()) return {};
  if (!v.is_boolean()) return TypeError(path, "true or false", v);
  out = v.get<bool>();
  return {};
}

Error ReadInts(const Value& v, std::string_view path, std::span<int> out) {
  if (v.is_null()) return {};
  if (!v.is_array()) return TypeError(path, "an array", v);
  for (std::size_t i = 0; i < out.size(); i++) {
    if (i >= v.size()) {
      out[i] = 0;
    } else if (Error e = ReadInt(v[i], Element(path, i), out[i])) {
      return e;
    }
  }
  return {};
}

Error ReadStrings(const Value& v, std::string_view path, std::vector<std::string>& out) {
  if (v.is_null()) {
    out.clear();
    return {};
  }
  if (!v.is_array()) return TypeError(path, "an array", v);
  out.clear();
  out.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); i++) {
    std::string s;
    if (Error e = ReadString(v[i], Element(path, i), s)) return e;
    out.push_back(std::move(s));
  }
  return {};
}

}  // namespace kestrel::jsonread
