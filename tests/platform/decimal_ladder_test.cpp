/*
 * Checks how ladderText drops decimals as a value grows, and the comparisons with a small margin
 * that decide when a threshold is reached.
 */
#include "platform/decimal_ladder.h"

#include <gtest/gtest.h>

namespace pemvora::platform {
namespace {

TEST(DecimalLadder, OneDecimalFewerPerDecadeWithTheThresholdReachedWithinTheMargin) {
    struct Case {
        double x;
        const char* text;
    };
    const Case cases[] = {
        {0, "0.0000"},          {-5, "-5.0000"},     {9.99994, "9.9999"},
        {9.99999995, "10.000"},  // within 1e-7 of 10: on the next rung
        {9.9999998, "10.0000"},  // short by more than the margin: 4 decimals, rounded up
        {10, "10.000"},         {99.9994, "99.999"}, {100, "100.00"},
        {1000, "1000.0"},       {9999.94, "9999.9"}, {10000, "10000"},
        {123456.7, "123457"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ladderText(c.x), c.text) << c.x;
    }
}

// 9.99999995 is only 5e-8 short of 10 and counts as having reached it; 9.9999998 is 2e-7 short,
// outside the 1e-7 margin, and is still below.
TEST(DecimalLadder, ComparisonsAllowTheMarginBothWays) {
    EXPECT_FALSE(isBelow(9.99999995, 10.0));
    EXPECT_TRUE(isBelow(9.9999998, 10.0));
    EXPECT_FALSE(isAbove(10.00000005, 10.0));
    EXPECT_TRUE(isAbove(10.0000002, 10.0));
}

}  // namespace
}  // namespace pemvora::platform
