#include "client/gfx/gfx.hpp"

#include <gtest/gtest.h>

namespace kestrel::gfx {
namespace {

TEST(Image, NewRejectsEmptySize) {
  EXPECT_FALSE(Image::New(0, 4));
}

}  // namespace
}  // namespace kestrel::gfx
