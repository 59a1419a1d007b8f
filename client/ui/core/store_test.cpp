/*
 * Tests FrameStore and StepOf. Texts must stay intact when they spread across many blocks,
 * including one larger than a block. Arrays must compare by content while each takes storage of
 * its own. A block given back must be reused by the next store on this thread. A recorded step
 * must compare by its values.
 */
#include "client/ui/core/store.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ui/core/drawstep.hpp"

namespace kestrel::ui {
namespace {

TEST(FrameStore, KeptTextsStayIntactAcrossBlocks) {
  FrameStore store;
  std::vector<std::string> texts;
  std::vector<std::string_view> kept;
  // Small texts, one larger than a block, and texts joined from two parts.
  for (int i = 0; i < 3000; i++) texts.push_back("line " + std::to_string(i));
  // At 100000 bytes this text is larger than kBlockBytes, so takeBlock gives it a block of its own
  // size.
  texts.push_back(std::string(100000, 'x'));
  for (const std::string& t : texts) kept.push_back(store.Text(t));
  ASSERT_EQ(kept.size(), texts.size());
  for (size_t i = 0; i < texts.size(); i++) EXPECT_EQ(kept[i], texts[i]) << i;
  EXPECT_EQ(store.Text("Play ", "1.2.0"), "Play 1.2.0");
  EXPECT_TRUE(store.Text("").empty());
  EXPECT_GE(store.Used(), 100000u);
}

TEST(FrameStore, ArraysCompareByContentAndBlocksAreReused) {
  const int a[] = {1, 2, 3}, b[] = {1, 2, 3}, c[] = {1, 2, 4};
  const void* first = nullptr;
  {
    FrameStore one;
    Items<int> x = one.Array<int>(a), y = one.Array<int>(b), z = one.Array<int>(c);
    EXPECT_EQ(x, y);
    EXPECT_NE(x, z);
    EXPECT_NE(x.data, y.data);
    first = x.data;
  }
  // The next store on this thread takes the block the first one gave back.
  FrameStore two;
  // The first store's destructor returned its single block to this thread's pool, and takeBlock
  // answers the first pooled block that is large enough.
  EXPECT_EQ(static_cast<const void*>(two.Array<int>(a).data), first);
}

void drawNothing(gfx::Image&, const int&, const std::string_view&) {}

TEST(StepOf, ComparesByItsValues) {
  const std::string text = "same words", other = "same words";
  DrawStep a = StepOf<drawNothing>(1, std::string_view(text));
  DrawStep b = StepOf<drawNothing>(1, std::string_view(other));
  DrawStep c = StepOf<drawNothing>(2, std::string_view(text));
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == c);
  // A step made from a lambda never equals one made by StepOf.
  EXPECT_FALSE(a == DrawStep([](gfx::Image&) {}));
}

}  // namespace
}  // namespace kestrel::ui
