/*
 * Checks platform strings at compile time through static_assert and at run time over a table of
 * system and processor pairs, and checks the fallback for an empty shown version.
 */
#include "shared/buildinfo/buildinfo.hpp"

#include <gtest/gtest.h>

namespace kestrel::buildinfo {
namespace {

// Every platform string is made at compile time, the macOS ones included.
static_assert(PlatformName(OS::Darwin, Arch::AMD64).view() == "darwin-amd64");
// Ties the exported Platform to the same construction from ThisOS and ThisArch.
static_assert(Platform == PlatformName(ThisOS, ThisArch).view());

TEST(Platform, NamesEverySystemAndProcessor) {
  struct Case {
    OS os;
    Arch arch;
    std::string_view want;
  };
  // The Unknown values fall through both switches, giving "unknown-unknown".
  const Case cases[] = {
      {OS::Darwin, Arch::AMD64, "darwin-amd64"},   {OS::Darwin, Arch::ARM64, "darwin-arm64"},
      {OS::Linux, Arch::AMD64, "linux-amd64"},     {OS::Linux, Arch::X86, "linux-386"},
      {OS::FreeBSD, Arch::ARM64, "freebsd-arm64"}, {OS::Unknown, Arch::Unknown, "unknown-unknown"},
  };
  for (const Case& c : cases) EXPECT_EQ(PlatformName(c.os, c.arch).view(), c.want);
}

// Only three systems have an expected string; any other system skips instead of failing.
TEST(Platform, IsThisSystems) {
#if defined(__linux__) && defined(__x86_64__)
  EXPECT_EQ(Platform, "linux-amd64");
#elif defined(__APPLE__) && defined(__x86_64__)
  EXPECT_EQ(Platform, "darwin-amd64");
#elif defined(__APPLE__) && defined(__aarch64__)
  EXPECT_EQ(Platform, "darwin-arm64");
#else
  GTEST_SKIP() << "no expected platform string for this system";
#endif
}

TEST(ShownVersion, IsDevWhenEmpty) {
  EXPECT_EQ(ShownVersion(""), "dev");
  EXPECT_EQ(ShownVersion("0.2.5"), "0.2.5");
}

}  // namespace
}  // namespace kestrel::buildinfo
