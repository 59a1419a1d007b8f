/*
 * Checks wrapping and identity through Is, Quote's escaping, lower-casing of system texts, and
 * formatting beyond VSprintf's 256-byte stack buffer.
 */
#include "shared/errors/errors.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace kestrel {
namespace {

TEST(Errors, WrapKeepsIdentityThroughChain) {
  const Error sentinel = Error::New("launcher: done");
  // Each Wrap prefixes the message and links the inner error, so the sentinel sits two causes deep
  // in the chain.
  Error wrapped = Wrap("outer", Wrap("middle", sentinel));
  EXPECT_EQ(wrapped.message(), "outer: middle: launcher: done");
  EXPECT_TRUE(Is(wrapped, sentinel));
  EXPECT_FALSE(Is(wrapped, Error::New("launcher: done")));  // same text, other value
  EXPECT_FALSE(Is(Error(), sentinel));
  EXPECT_TRUE(!Error());
}

TEST(Errors, QuoteEscapesLikeGo) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", R"("")"},
      {"0.2.5", R"("0.2.5")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"tab\there\n", R"("tab\there\n")"},
      {std::string("\x01", 1), R"("\x01")"},
      {"é", "\"é\""},
      {"\xff\xc2\x9b", R"("\xff\u009b")"},  // invalid UTF-8 and C1 controls never pass
  };
  for (const auto& c : cases) EXPECT_EQ(Quote(c.in), c.want) << c.in;
}

// System texts start in lower case inside our messages; abbreviations keep their capitals.
TEST(Errors, SystemTextsAreLowerCase) {
  EXPECT_EQ(SystemText(ENOENT), "no such file or directory");
  EXPECT_EQ(SystemText(EISDIR), "is a directory");
  EXPECT_EQ(SystemText(ELOOP), "too many levels of symbolic links");
  // The second letter is a capital, so the first one stays; "I/O" keeps its capital because '/' is
  // neither a lower-case letter nor a space.
  EXPECT_EQ(LowerFirst("RPC struct is bad"), "RPC struct is bad");
  EXPECT_EQ(LowerFirst("I/O error"), "I/O error");
  EXPECT_EQ(LowerFirst("A b"), "a b");
  EXPECT_EQ(LowerFirst(""), "");
}

TEST(Errors, SprintfHandlesLongText) {
  // A 1000-character result overflows the 256-byte first buffer, forcing the sized second
  // vsnprintf pass.
  std::string long_text(1000, 'x');
  EXPECT_EQ(Sprintf("%s!", long_text.c_str()), long_text + "!");
  EXPECT_EQ(Errorf("updates: version %d", 3).message(), "updates: version 3");
}

}  // namespace
}  // namespace kestrel
