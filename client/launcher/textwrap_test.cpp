// Texts from outside: made showable and wrapped at words in bounded time.
#include "client/launcher/textwrap.hpp"

#include <gtest/gtest.h>

#include <iterator>
#include <random>

#include "shared/errors/errors.hpp"
#include "shared/errors/escape.hpp"

namespace kestrel::launcher {
namespace {

// Every character is 1 wide: widths are character counts.
const Measure kCount = [](std::string_view s) {
  double n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
};

TEST(WrapWords, Table) {
  struct Case {
    const char* name;
    std::string text;
    double width;
    int maxLines;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"words", "Get the file from the server", 12, 9, {"Get the file", "from the", "server"}},
      {"spaces collapse", "  a   b  ", 5, 9, {"a b"}},
      {"long address breaks after slashes",
       "download https://updates.example/1.0/client-linux-amd64: 404",
       20,
       9,
       {"download", "https://updates.", "example/1.0/client-", "linux-amd64: 404"}},
      {"no break characters: between characters", "abcdefghij", 4, 9, {"abcd", "efgh", "ij"}},
      {"too many lines end in dots", "one two three four five", 9, 2, {"one two", "three..."}},
      {"a cut long word ends in dots", "abcdefghijkl", 4, 2, {"abcd", "e..."}},
      {"exactly full: no dots", "one two", 3, 2, {"one", "two"}},
      {"characters are not split",
       "\xc3\xa9\xc3\xa9\xc3\xa9",
       2,
       9,
       {"\xc3\xa9\xc3\xa9", "\xc3\xa9"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WrapWords(c.text, c.width, c.maxLines, kCount), c.want) << c.name;
  }
}

TEST(ShowableText, CleansAndCuts) {
  EXPECT_EQ(ShowableText("a\nb\tc\rd", 100), "a b c d");
  EXPECT_EQ(ShowableText("bell\x07 esc\x1b[31m", 100), "bell esc[31m");
  EXPECT_EQ(ShowableText("caf\xe9!", 100), "caf\xef\xbf\xbd!");
  EXPECT_EQ(ShowableText("\xed\xa0\x80", 100), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
  EXPECT_EQ(ShowableText("abcdef", 4), "abcd...");
  EXPECT_EQ(ShowableText("ab\xe2\x82\xac", 4), "ab...");  // never half a character
}

// Text of any length is wrapped with work linear in its length: 60,000 characters without a
// space, and 60,000 of short words, each measured in a bounded multiple of their bytes.
TEST(WrapWords, LongTextsStayCheap) {
  for (const std::string& text : {std::string(60000, 'x'), [] {
                                    std::string s;
                                    while (s.size() < 60000) s += "word ";
                                    return s;
                                  }()}) {
    std::size_t measured = 0;
    const Measure counting = [&](std::string_view s) {
      measured += s.size();
      return kCount(s);
    };
    std::vector<std::string> lines = WrapWords(text, 80, 1000000, counting);
    EXPECT_LE(measured, 4 * text.size());
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) EXPECT_LE(kCount(line), 80);
  }
}

// Width per character, unequal like a proportional face: ':' 4, 'i' 3, 'n' 8, 'W' 12,
// 'M' 20, other ASCII 6, any other character 12.
double proportional(std::string_view s) {
  double w = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) == 0x80) continue;
    w += c == ':'   ? 4
         : c == 'i' ? 3
         : c == 'n' ? 8
         : c == 'W' ? 12
         : c == 'M' ? 20
         : c < 0x80 ? 6
                    : 12;
  }
  return w;
}

bool oneCharacter(std::string_view s) {
  return !s.empty() && Utf8Sequence(s, 0) == s.size();
}

// A brief deterministic fuzz: random words of unequal characters, break characters and
// multi-byte characters, at random widths and line counts. No line is wider than the width
// unless it is a single character, and no line is empty.
TEST(WrapWords, NoLineIsWiderThanTheWidth) {
  const Measure measure = proportional;
  // ":" 4 wide and "n" 8: the piece after the break and the next character overfilled a line.
  EXPECT_EQ(WrapWords(":nM", 27, 9, measure), (std::vector<std::string>{":", "n", "M"}));
  std::mt19937 rng(13);
  const std::string_view pieces[] = {
      "n", "i", ":", "/", "-", "W", "M", " ", " ", "a", "\xc3\xa9", "\xe4\xb8\xad", ".", "nn:"};
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    for (int k = static_cast<int>(rng() % 30); k > 0; --k)
      text += pieces[rng() % std::size(pieces)];
    const double width = 1 + rng() % 40;
    const int maxLines = 1 + static_cast<int>(rng() % 6);
    const std::vector<std::string> lines = WrapWords(text, width, maxLines, measure);
    ASSERT_LE(static_cast<int>(lines.size()), maxLines);
    for (const std::string& line : lines) {
      ASSERT_FALSE(line.empty()) << Quote(text) << " at " << width;
      ASSERT_TRUE(measure(line) <= width || oneCharacter(line))
          << Quote(line) << " of " << Quote(text) << " at " << width;
    }
  }
}

}  // namespace
}  // namespace kestrel::launcher
