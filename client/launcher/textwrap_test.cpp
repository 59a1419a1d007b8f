// Texts from outside: made showable and wrapped at words in bounded time.
#include "client/launcher/textwrap.hpp"

#include <gtest/gtest.h>

#include <chrono>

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

// Text of any length is wrapped in time linear in its length: 60,000 characters without a
// space, and 60,000 of short words, each well within a generous bound.
TEST(WrapWords, LongTextsStayCheap) {
  for (const std::string& text : {std::string(60000, 'x'), [] {
                                    std::string s;
                                    while (s.size() < 60000) s += "word ";
                                    return s;
                                  }()}) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> lines = WrapWords(text, 80, 1000000, kCount);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(ms, 2000);
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) EXPECT_LE(kCount(line), 80);
  }
}

}  // namespace
}  // namespace kestrel::launcher
