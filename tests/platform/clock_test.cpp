/*
 * Checks the two text forms of a local time, the system clock within loose bounds, and the
 * calendar arithmetic of the fake clock.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include "platform/testing/fake_clock.h"

namespace pemvora::platform {
namespace {

TEST(TimeOfDayText, NoLeadingZeros) {
    EXPECT_EQ(timeOfDayText({2024, 3, 15, 14, 30, 5}), "14时30分5秒");
    EXPECT_EQ(timeOfDayText({2024, 3, 15, 9, 5, 3}), "9时5分3秒");
    EXPECT_EQ(timeOfDayText({2024, 3, 15, 0, 0, 0}), "0时0分0秒");
}

TEST(SystemClock, GivesAPlausibleLocalTime) {
    // The real time can't be known in advance, so only plausible bounds are tested.
    const LocalTime now = SystemClock().now();
    EXPECT_GE(now.year, 2024);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    EXPECT_LE(now.hour, 23);
    EXPECT_LE(now.second, 59);
}

TEST(FakeClock, CarriesAcrossMidnightMonthsAndLeapDays) {
    testing::FakeClock clock({2024, 2, 28, 23, 59, 59});
    // 2024 is a leap year: one second leads to 29 February, and a whole day of 86400 seconds to 1
    // March.
    clock.advanceSeconds(1);
    EXPECT_EQ(clock.now(), (LocalTime{2024, 2, 29, 0, 0, 0}));
    clock.advanceSeconds(86400);
    EXPECT_EQ(clock.now(), (LocalTime{2024, 3, 1, 0, 0, 0}));
    clock.set({2024, 12, 31, 23, 59, 59});
    // 999 ms leave the shown second alone but are not dropped, so 1 ms more carries into the new
    // year.
    clock.advanceMs(999);
    EXPECT_EQ(clock.now(), (LocalTime{2024, 12, 31, 23, 59, 59}));
    clock.advanceMs(1);
    EXPECT_EQ(clock.now(), (LocalTime{2025, 1, 1, 0, 0, 0}));
}

TEST(IsoDateTime, LocalTimeCarriesItsUtcOffset) {
    struct Case {
        int offsetSeconds;
        const char* text;
    };
    // Offsets are seconds east of UTC: -12600 is three and a half hours behind, written -03:30.
    const Case cases[] = {
        {28800, "2024-03-15T14:30:05+08:00"},
        {0, "2024-03-15T14:30:05+00:00"},
        {-12600, "2024-03-15T14:30:05-03:30"},
        {20700, "2024-03-15T14:30:05+05:45"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isoDateTime({2024, 3, 15, 14, 30, 5, c.offsetSeconds}), c.text);
    }
    EXPECT_EQ(isoDateTime({2025, 1, 2, 3, 4, 5, 3600}), "2025-01-02T03:04:05+01:00");
}

}  // namespace
}  // namespace pemvora::platform
