// hello run headless as a program, its screenshot compared with the committed picture.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "client/cmd/gallery/golden.hpp"

namespace kestrel {
namespace {

TEST(Hello, ScreenshotMatchesTheCommittedPicture) {
  // The process id in the name keeps concurrent runs of this test from sharing one file.
  const auto path = std::filesystem::temp_directory_path() /
                    ("kestrel-hello-" + std::to_string(::getpid()) + ".png");
  const std::string cmd = std::string(KESTREL_HELLO_BIN) + " -screenshot " + path.string();
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  auto pic = golden::ReadPNG(path.string());
  // The file is removed before the result is checked, so a failed read leaves no temporary file
  // behind.
  std::filesystem::remove(path);
  ASSERT_TRUE(pic) << pic.error().message();
  Error err =
      golden::Compare(gfx::Image::FromPicture(*pic), KESTREL_HELLO_GOLDEN, KESTREL_HELLO_MISMATCH);
  // The extra text tells whoever sees the failure how to refresh the committed picture.
  EXPECT_FALSE(err) << err.message() << "\n(scripts/gallery -update rewrites it)";
}

}  // namespace
}  // namespace kestrel
