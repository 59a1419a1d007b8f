// The one escaping of texts from outside: exact forms, and for hostile and random texts clean
// output that reads back to the very bytes.
#include "shared/errors/escape.hpp"

#include <gtest/gtest.h>

#include <random>

#include "shared/errors/cleantext.hpp"
#include "shared/errors/errors.hpp"

namespace kestrel {
namespace {

using testing::CleanText;

TEST(Escape, Forms) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", ""},
      {"503 Service Unavailable", "503 Service Unavailable"},
      {"a\\tb", "a\\\\tb"},  // a written backslash never reads as an escape
      {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {std::string("\x1b[2J\x07\x7f\0", 7), "\\x1b[2J\\a\\x7f\\x00"},
      {"\xc2\x9b\xc2\x85", "\\u009b\\u0085"},        // C1 controls
      {"\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9"},      // U+00A0 and é stay
      {"\xf5\x80\x80\x80", "\\xf5\\x80\\x80\\x80"},  // no character starts with F5
      {"\xff\xfe", "\\xff\\xfe"},                    //
      {"\xe2\x82", "\\xe2\\x82"},                    // a cut sequence
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
      {"\xe2\x80\xae"
       "abc",
       "\\u202eabc"},               // right-to-left override
      {"\xe2\x80\xa8", "\\u2028"},  // line separator
      {"\xe4\xb8\xad\xf0\x9f\x91\x8d", "\xe4\xb8\xad\xf0\x9f\x91\x8d"},
  };
  for (const auto& c : cases) EXPECT_EQ(Escape(c.in), c.want) << Quote(c.in);
}

// Each hostile text comes out clean, reads back to itself, and quoting does the same inside
// its quotes.
TEST(Escape, HostileTextsComeOutCleanAndReadBack) {
  for (const std::string& text : testing::HostileTexts()) {
    const std::string e = Escape(text);
    EXPECT_EQ(CleanText(e), "") << e;
    EXPECT_EQ(Unescape(e), text) << e;
    const std::string q = Quote(text);
    EXPECT_EQ(CleanText(q), "") << q;
    ASSERT_GE(q.size(), 2u);
    EXPECT_EQ(Unescape(std::string_view(q).substr(1, q.size() - 2)), text) << q;
  }
}

TEST(Escape, UnescapeRefusesWhatEscapeNeverWrites) {
  for (std::string_view bad : {"\\", "\\q", "\\x4", "\\xg0", "\\u12", "\\ud800", "a\nb", "\x1b"}) {
    EXPECT_EQ(Unescape(bad), std::nullopt) << Quote(bad);
  }
}

// A brief deterministic fuzz: random bytes, biased towards the troublesome ones, always come
// out clean and read back.
TEST(Escape, RandomBytesComeOutCleanAndReadBack) {
  std::mt19937 rng(17);
  const unsigned char picks[] = {0x00, 0x07, 0x0a, 0x0d, 0x1b, 0x5c, 0x22, 0x7f, 0x80, 0x9b,
                                 0xbf, 0xc0, 0xc2, 0xe2, 0xed, 0xef, 0xf0, 0xf4, 0xf5, 0xff};
  for (int round = 0; round < 3000; ++round) {
    std::string text(rng() % 24, '\0');
    for (char& c : text) {
      c = static_cast<char>(rng() % 2 ? picks[rng() % sizeof picks] : rng() % 256);
    }
    const std::string e = Escape(text);
    ASSERT_EQ(CleanText(e), "") << Quote(text);
    ASSERT_EQ(Unescape(e), text) << e;
  }
}

}  // namespace
}  // namespace kestrel
