/*
 * Tests the logger through its capture hooks: the date-and-time shape of each line, a single line
 * break even when the message already ends with one, Printf formatting, and Captured dropping the
 * prefix. It also checks that every hostile text becomes one clean line whose message Unescape
 * restores exactly.
 */
#include "shared/log/log.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "shared/errors/cleantext.hpp"
#include "shared/errors/escape.hpp"

namespace kestrel::log {
namespace {

TEST(Log, LinesCarryDateTimeAndOneLineBreak) {
  std::vector<std::string> lines;
  SetCapture([&](const std::string& l) { lines.push_back(l); });
  Print("launcher: hello");
  Print("already ended\n");
  Printf("count %d of %s", 3, "four");
  // Cleared before any assertion can return, since the lambda refers to the local lines.
  SetCapture(nullptr);
  ASSERT_EQ(lines.size(), 3u);
  std::regex shape(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} launcher: hello\n$)");
  EXPECT_TRUE(std::regex_match(lines[0], shape)) << lines[0];
  EXPECT_TRUE(lines[1].ends_with(" already ended\n")) << lines[1];
  // The message's own final line break was dropped, so the only '\n' is the one Print appends.
  EXPECT_EQ(lines[1].find('\n'), lines[1].size() - 1);
  EXPECT_TRUE(lines[2].ends_with(" count 3 of four\n"));
}

TEST(Log, CapturedKeepsMessagesWithoutTheirDate) {
  std::vector<std::string> lines;
  {
    Captured cap;
    Print("images: item icons: 5 production pictures");
    lines = cap.lines;
  }
  EXPECT_EQ(lines, std::vector<std::string>{"images: item icons: 5 production pictures\n"});
}

// Whatever a message holds, the line is clean, one line, and its message reads back.
TEST(Log, HostileMessagesBecomeOneCleanLine) {
  for (const std::string& text : testing::HostileTexts()) {
    std::vector<std::string> lines;
    {
      Captured cap;
      // %s stops at the first NUL, so only the Print line is checked below for an exact read-back.
      Printf("updater: retry 1 of 3: %s", text.c_str());  // stops at a NUL, as C texts do
      Print("launcher: " + text);
      lines = cap.lines;
    }
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines) {
      EXPECT_EQ(testing::CleanText(line), "") << line;
      EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    }
    ASSERT_TRUE(lines[1].ends_with('\n'));
    // With the final line break removed, Unescape must rebuild the message byte for byte, NULs and
    // control bytes included.
    EXPECT_EQ(Unescape(std::string_view(lines[1]).substr(0, lines[1].size() - 1)),
              "launcher: " + text);
  }
}

}  // namespace
}  // namespace kestrel::log
