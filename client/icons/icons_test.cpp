#include "client/icons/icons.hpp"

#include <gtest/gtest.h>

namespace kestrel::icons {
namespace {

TEST(Placeholder, Builds) {
  EXPECT_EQ(cells(spec{24, 16, {"item:iron"}, {}})[0].Path, "icons/item/iron.png");
}

}  // namespace
}  // namespace kestrel::icons
