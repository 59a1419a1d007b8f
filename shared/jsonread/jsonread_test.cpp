/*
 * Tests the JSON reader from both ends. Read fills a Record that has one field per reader kind,
 * through ReadObject with one handler per member name, and each handler passes the member path on
 * so that errors can name it. The lenient test reads two documents into one record to show name
 * matching, skipped members and what null and short arrays do to values already set. The failure
 * table pins exact messages. The Parse tests compare its trees with nlohmann's own parse, and one
 * feeds it a document with many members.
 */
#include "shared/jsonread/jsonread.hpp"

#include <gtest/gtest.h>

#include <array>

namespace kestrel::jsonread {
namespace {

struct Record {
  std::string name;
  int size = 0;
  double scale = 0;
  bool on = false;
  std::array<int, 4> insets{};
  std::vector<std::string> tags;
  std::map<std::string, std::string> table;
};

// A Parse error is returned as it is. Otherwise the root path is "", so a member's error reads
// "json: size: ..." with no leading dot.
Error Read(std::string_view text, Record& r) {
  auto v = Parse(text);
  if (!v) return v.error();
  return ReadObject(
      *v, "",
      {
          {"name", [&](const Value& x, const std::string& p) { return ReadString(x, p, r.name); }},
          {"size", [&](const Value& x, const std::string& p) { return ReadInt(x, p, r.size); }},
          {"scale", [&](const Value& x, const std::string& p) { return ReadFloat(x, p, r.scale); }},
          {"on", [&](const Value& x, const std::string& p) { return ReadBool(x, p, r.on); }},
          {"insets",
           [&](const Value& x, const std::string& p) { return ReadInts(x, p, r.insets); }},
          {"tags", [&](const Value& x, const std::string& p) { return ReadStrings(x, p, r.tags); }},
          {"table",
           [&](const Value& x, const std::string& p) {
             // ReadTable calls the element reader once per entry with that entry's path, such as
             // "table.a" in the failures below, and writes into the map under the key as written.
             return ReadTable(x, p, r.table,
                              [](const Value& e, const std::string& q, std::string& out) {
                                return ReadString(e, q, out);
                              });
           }},
      });
}

TEST(ReadObject, LenientRules) {
  Record r;
  // Member names match across case ("NAME", "On"). The unknown "other" member is skipped, even
  // though it holds an object. The fifth insets element is never read, so its string type raises
  // no error. Table keys keep their case, so "K" and "k" are two entries, and the null entry
  // becomes "".
  ASSERT_FALSE(Read(R"({"NAME": "a", "ſize": 3, "scale": 1.5, "On": true, "other": [1, {}],
                        "insets": [1, 2, 3, 4, "dropped unread"], "tags": ["x", "y"],
                        "table": {"K": "v", "k": null}})",
                    r));
  EXPECT_EQ(r.name, "a");
  EXPECT_EQ(r.size, 3);  // U+017F folds onto "s"
  EXPECT_EQ(r.scale, 1.5);
  EXPECT_TRUE(r.on);
  EXPECT_EQ(r.insets, (std::array<int, 4>{1, 2, 3, 4}));
  EXPECT_EQ(r.tags, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(r.table, (std::map<std::string, std::string>{{"K", "v"}, {"k", ""}}));

  // Later members win; null leaves scalars and fixed lists alone and empties lists and tables;
  // a shorter array zeroes the rest.
  ASSERT_FALSE(Read(R"({"name": null, "size": null, "Size": 4, "insets": [null, 7],
                        "tags": null, "table": null})",
                    r));
  // The second document reuses r, so values it does not set survive from the first read: "name" is
  // null, so "a" stays.
  EXPECT_EQ(r.name, "a");
  // "size": null leaves the value, then "Size": 4 sets it.
  EXPECT_EQ(r.size, 4);
  // [null, 7]: null keeps 1, 7 replaces 2, and the two slots the array does not reach are zeroed.
  EXPECT_EQ(r.insets, (std::array<int, 4>{1, 7, 0, 0}));
  EXPECT_TRUE(r.tags.empty());
  EXPECT_TRUE(r.table.empty());
}

// Each text must fail with exactly its message. 1.0 is rejected though it equals 1. 3000000000
// fits 64 bits but not int, so it is "out of range". 18446744073709551615 does not fit a signed
// 64-bit integer. The NUL text is 15 bytes and its NUL sits right after the 13-byte object.
TEST(ReadObject, Failures) {
  struct Case {
    std::string text;
    const char* err;  // a trailing '*' matches any rest
  } cases[] = {
      {"[1]", "json: want an object, got array"},
      {R"({"name": 1})", "json: name: want a string, got number"},
      {R"({"size": 1.0})", "json: size: number 1.0 isn't a 64-bit integer"},
      {R"({"size": "1"})", "json: size: want an integer, got string"},
      {R"({"size": 3000000000})", "json: size: number 3000000000 is out of range"},
      {R"({"size": 18446744073709551615})",
       "json: size: number 18446744073709551615 isn't a 64-bit integer"},
      {R"({"scale": "1"})", "json: scale: want a number, got string"},
      {R"({"on": 1})", "json: on: want true or false, got number"},
      {R"({"insets": [1, "2"]})", "json: insets[1]: want an integer, got string"},
      {R"({"insets": {}})", "json: insets: want an array, got object"},
      {R"({"tags": ["a", 2]})", "json: tags[1]: want a string, got number"},
      {R"({"table": {"a": 1}})", "json: table.a: want a string, got number"},
      {std::string("{\"name\": \"a\"}\0{", 15), "json: a NUL byte at offset 13"},
      {"{", "json: *"},
      {"{} {}", "json: *"},
  };
  // A fresh Record per case, so no case depends on what an earlier one set.
  for (const Case& c : cases) {
    Record r;
    Error err = Read(c.text, r);
    ASSERT_TRUE(err) << c.text;
    std::string_view want = c.err;
    // For the starred cases only the "json: " prefix is fixed; the rest of the parser's wording
    // may change freely.
    if (want.ends_with('*'))
      EXPECT_TRUE(err.message().starts_with(want.substr(0, want.size() - 1))) << err.message();
    else
      EXPECT_EQ(err.message(), want);
  }
}

}  // namespace
// Parse builds the document itself (nlohmann's builder is quadratic in member names): for each
// text it must give what nlohmann's own parse gives, repeated names and nesting included.
TEST(Parse, GivesWhatNlohmannGives) {
  const char* docs[] = {
      R"({"a": 1, "b": [true, null, 2.5, "x", {"c": {}}], "d": {"e": [], "f": -7}})",
      R"({"a": 1, "b": 2, "a": 3})",                         // the first place, the last value
      R"({"t": {"x": 1}, "u": 0, "t": {"y": 2}, "t": null})",  // a repeated record is replaced
      R"([[[]], {}, [{"k": [1, {"k": 2, "k": 3}]}]])",
      R"("text")",
      "18446744073709551615",
      R"({"A": 1, "a": 2})",  // names differ by case: two members
  };
  for (const char* doc : docs) {
    auto got = Parse(std::string_view(doc));
    ASSERT_TRUE(got.has_value()) << doc << ": " << got.error().message();
    // Comparing dumped text catches any difference in values, in the set of members or in their
    // order.
    EXPECT_EQ(got->dump(), Value::parse(doc).dump()) << doc;
  }
  // Empty input, an unclosed object, a missing colon, a trailing comma, trailing text and two
  // documents must all fail. rfind(..., 0) == 0 tests that "json: " is a prefix.
  for (const char* bad : {"", "{", R"({"a" 1})", "[1,]", "{} x", "[1] [2]"}) {
    auto got = Parse(std::string_view(bad));
    ASSERT_FALSE(got.has_value()) << bad;
    EXPECT_EQ(got.error().message().rfind("json: ", 0), 0u) << got.error().message();
  }
}

// 64,000 member names (the size a hostile theme description reaches): every member kept in
// document order, a repeated name merged. Its speed is shown by bench/json.
TEST(Parse, ManyMemberNames) {
  constexpr int kMembers = 64000;
  std::string doc = "{";
  for (int i = 0; i < kMembers; i++) doc += "\"m" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  // The document ends with a second "m5". It must not add a member, so the size stays kMembers,
  // and m5 must keep its fifth place while taking the value -1.
  doc += "\"m5\":-1}";
  auto v = Parse(std::string_view(doc));
  ASSERT_TRUE(v.has_value()) << v.error().message();
  ASSERT_EQ(v->size(), static_cast<size_t>(kMembers));
  // items() is walked in document order, so position i must hold "m" + i.
  auto it = v->items().begin();
  for (int i = 0; i < kMembers; i++, ++it) {
    ASSERT_EQ(it.key(), "m" + std::to_string(i));
    ASSERT_EQ(it.value().get<int>(), i == 5 ? -1 : i);
  }
}

}  // namespace kestrel::jsonread
