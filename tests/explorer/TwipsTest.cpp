/*
 * Checks twips-to-pixels conversion at several DPIs, first for single lengths and then for
 * rectangles.
 */
#include "explorer/Twips.h"

#include <gtest/gtest.h>

namespace {

struct PixelCase {
    float twips;
    qreal dpi;
    int pixels;
};

// One inch is 1440 twips, so 7.5 at 96 DPI is 0.5 and gives 1. 5325 at 144 is 532.5 and gives 533,
// which rounding halves to even would miss.
TEST(Twips, ToPixelsRoundsToNearest) {
    const PixelCase cases[] = {
        {0, 96, 0},      {15, 96, 1},      {7, 96, 0},      {7.5f, 96, 1},    {8, 96, 1},
        {855, 96, 57},   {255, 96, 17},    {1575, 96, 105}, {270, 96, 18},    {2815, 96, 188},
        {7795, 96, 520}, {2060, 96, 137},  {240, 144, 24},  {855, 144, 86},   {2815, 144, 282},
        {255, 144, 26},  {1575, 144, 158}, {270, 144, 27},  {5325, 144, 533}, {1440, 120, 120},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.twips << " twips at " << c.dpi << " DPI");
        EXPECT_EQ(Twips::toPixels(c.twips, c.dpi), c.pixels);
    }
}

TEST(Twips, RectConvertsEachSide) {
    EXPECT_EQ(Twips::toPixels(TwipsRect{1200, 240, 1575, 270}, 96), QRect(80, 16, 105, 18));
    EXPECT_EQ(Twips::toPixels(TwipsRect{2815, 695, 855, 255}, 144), QRect(282, 70, 86, 26));
}

}  // namespace
