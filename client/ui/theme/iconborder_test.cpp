/*
 * Checks icon drawing, the coloured item border and the cached action plate through their public
 * functions and the test theme's flat magenta icon sheet. Unknown names must leave a cleared image
 * untouched, a theme icon lands on whole pixels, and the ItemBorder hook is set and cleared again
 * so no later test sees it.
 */
#include "client/ui/theme/iconborder.hpp"

#include <gtest/gtest.h>

#include "client/ui/theme/testtheme.hpp"

namespace kestrel::ui {
namespace {

TEST(Icons, ThemeIconsUnknownNamesAndActionColours) {
  auto th = testing::testTheme();
  auto img = *gfx::Image::New(40, 40);
  DrawIcon(img, *th, "no such icon", 0, 0);
  drawIconFull(img, *th, "no such icon", 0, 0);
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 40; x++) ASSERT_EQ(img.At(x, y).A, 0);
  // The 16-pixel cell starting at (3, 3) covers columns and rows 3 through 18, so column 19 and
  // column 2 must stay clear.
  DrawIcon(img, *th, "coin", 2.5, 3.4);  // a 16-pixel cell, placed at (3, 3)
  EXPECT_EQ(img.At(3, 3), (gfx::Color{255, 0, 255, 255}));
  EXPECT_EQ(img.At(18, 18), (gfx::Color{255, 0, 255, 255}));
  EXPECT_EQ(img.At(19, 3).A, 0);
  EXPECT_EQ(img.At(2, 3).A, 0);

  th->colors[static_cast<int>(Tone::Section)] = {95, 214, 232, 255};
  ActionColors c = ActionIconColors(*th);
  EXPECT_EQ(c.Symbol, (gfx::Color{95, 214, 232, 255}));
  EXPECT_EQ(c.Plate, (gfx::Color{19, 42, 46, 255}));
  EXPECT_FALSE(IsActionIcon("actions"));
}

TEST(Icons, BorderRingsAndPlates) {
  auto img = *gfx::Image::New(30, 30);
  const gfx::Color outer{200, 0, 0, 255};
  drawIconBorder(img, outer, gfx::Color{0, 0, 0, 0}, 5, 5, 10);
  EXPECT_EQ(img.At(3, 3), outer);    // outer ring, two pixels out
  // A fully transparent inner colour is replaced by the outer one rather than leaving the inner
  // ring invisible.
  EXPECT_EQ(img.At(4, 10), outer);   // inner ring takes the outer colour when clear
  EXPECT_EQ(img.At(16, 16), outer);  // inner ring's far corner at 5 + 10
  EXPECT_EQ(img.At(5, 5).A, 0);      // the icon's own square stays untouched
  EXPECT_EQ(img.At(10, 10).A, 0);

  // The hook marks every name as bordered, but "clear" gets an outer colour of alpha 0, which
  // iconBorder must report as no border; the empty name is refused as well.
  ItemBorder = [](std::string_view name) {
    return IconBorder{{0, 0, 0, name == "clear" ? uint8_t{0} : uint8_t{255}}, {}, true};
  };
  EXPECT_TRUE(iconBorder("item:iron").Has);
  EXPECT_FALSE(iconBorder("clear").Has);
  EXPECT_FALSE(iconBorder("").Has);
  // With the hook cleared, even a name it accepted has no border.
  ItemBorder = nullptr;
  EXPECT_FALSE(iconBorder("item:iron").Has);

  gfx::Picture plate = actionPlate(4).ToPicture();
  EXPECT_EQ(plate.At(0, 0).A, 0);
  EXPECT_EQ(plate.At(3, 3).A, 0);
  EXPECT_EQ(plate.At(1, 0), (gfx::Color{255, 255, 255, 255}));
  // Two calls for the same size must hand back the same underlying image.
  EXPECT_EQ(actionPlate(4).impl(), actionPlate(4).impl());  // made once per size
  gfx::Picture r = ring(4).ToPicture();
  EXPECT_EQ(r.At(0, 2).A, 255);
  EXPECT_EQ(r.At(1, 1).A, 0);
}

}  // namespace
}  // namespace kestrel::ui
