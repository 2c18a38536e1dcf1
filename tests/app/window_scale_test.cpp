/*
 * Checks how lengths, rectangles and fonts of the 96 dpi layout are carried over to other
 * resolutions. Lengths are multiplied and divided with rounding, and rectangles are scaled by
 * their edges so that neighbours sharing an edge still share it afterwards. The real control table
 * is then run through the same function, pair by pair, to show that the layout keeps its joins.
 */
#include "app/window_scale.h"

#include <gtest/gtest.h>

#include <string>

namespace pemvora::app {
namespace {

TEST(WindowScale, LengthsRoundToTheNearestHalvesAwayFromZero) {
    struct Case {
        const char* name;
        int value;
        int to;
        int from;
        int expected;
    };
    const Case cases[] = {
        {"unchanged at the table's dpi", 683, 96, 96, 683},
        {"half a pixel up at 150 %", 11, 144, 96, 17},
        {"half a pixel away from zero below it", -5, 144, 96, -8},
        {"a quarter down at 125 %", 1, 120, 96, 1},
        {"three quarters up at 125 %", 3, 120, 96, 4},
        {"twice at 200 %", 597, 192, 96, 1194},
        {"from 150 % back to 100 %", 17, 96, 144, 11},
        {"zero stays zero", 0, 144, 96, 0},
        {"beyond int's range in the product", 40000000, 192, 96, 80000000},
    };
    for (const Case& c : cases) {
        // The length is value * to / from, rounded once: 11 * 144 / 96 = 16.5 gives 17. In the
        // last case the product is 7,680,000,000, too large for a 32-bit int although the result
        // fits.
        EXPECT_EQ(scaledLength(c.value, c.to, c.from), c.expected) << c.name;
    }
}

TEST(WindowScale, RectanglesScaleByTheirEdges) {
    // The chart at 150 %: left -7.5 and right 1012.5 both round away from zero.
    const Rect chart = scaledRect({-5, 360, 680, 235}, 144);
    EXPECT_EQ(chart.left, -8);
    EXPECT_EQ(chart.top, 540);
    // The width is the distance between the rounded edges, 1013 + 8 = 1021; scaling 680 by itself
    // would give 1020.
    EXPECT_EQ(chart.width, 1013 - -8);
    EXPECT_EQ(chart.height, 893 - 540);
    // Two one-pixel rectangles side by side at 150 %: 1.5 px each, so one is drawn 2 px wide and
    // the next 1 px, and they still meet.
    const Rect first = scaledRect({1, 0, 1, 1}, 144);
    const Rect second = scaledRect({2, 0, 1, 1}, 144);
    EXPECT_EQ(first.left + first.width, second.left);
    // The edges 1, 2 and 3 land on 2, 3 and 5. Widths scaled by themselves would be 2 each, 4
    // together, and the rectangles would overlap.
    EXPECT_EQ(first.width + second.width, 3);
}

TEST(WindowScale, ControlsThatMeetInTheTableMeetAtEveryDpi) {
    for (const int dpi : {120, 144, 168, 192, 240}) {
        for (const ControlLayout& a : windowControls()) {
            for (const ControlLayout& b : windowControls()) {
                const Rect sa = scaledRect(a.rect, dpi);
                const Rect sb = scaledRect(b.rect, dpi);
                const std::string pair = std::string(a.name) + " and " + std::string(b.name) +
                                         " at " + std::to_string(dpi);
                // Equality is asked both ways, so a gap may not close either. Each dpi listed is
                // above 96, so edges one pixel apart in the table stay at least one apart after
                // rounding.
                EXPECT_EQ(a.rect.left + a.rect.width == b.rect.left, sa.left + sa.width == sb.left)
                    << pair;
                EXPECT_EQ(a.rect.top + a.rect.height == b.rect.top, sa.top + sa.height == sb.top)
                    << pair;
                EXPECT_EQ(a.rect.left + a.rect.width <= b.rect.left, sa.left + sa.width <= sb.left)
                    << pair;
            }
        }
    }
}

TEST(WindowScale, FontsScaleTheirHeightButTheGuiFontIsTheSystems) {
    const FontSpec yaHei = scaledFont({"微软雅黑", 35, 700}, 144);
    EXPECT_EQ(yaHei.face, "微软雅黑");
    // 35 * 1.5 = 52.5 rounds up to 53, by the same rule as lengths.
    EXPECT_EQ(yaHei.pixelHeight, 53);
    EXPECT_EQ(yaHei.weight, 700);
    EXPECT_EQ(scaledFont({"", 19, 700}, 120).pixelHeight, 24);
    EXPECT_TRUE(scaledFont(FontSpec{}, 144).isDefaultGui());
}

}  // namespace
}  // namespace pemvora::app
