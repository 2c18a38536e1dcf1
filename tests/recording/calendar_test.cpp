/*
 * Checks the calendar arithmetic that turns dates into day counts and local seconds, and back
 * again. Fixed anchor dates pin the absolute values, while a walk over consecutive days and a
 * split of local seconds check that the two directions undo each other. The parsers are given
 * well-formed and malformed texts and must answer the latter with an empty optional.
 */
#include "recording/calendar.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pemvora::recording {
namespace {

TEST(CalendarTest, CountsDaysFromTheEpochAndBack) {
    struct Case {
        Date date;
        std::int64_t days;
    };
    // Anchors that other tools agree on (date -d ... +%s / 86400).
    const Case cases[] = {
        {{1970, 1, 1}, 0},       {{1969, 12, 31}, -1},    {{2000, 2, 29}, 11'016},
        {{2000, 3, 1}, 11'017},  {{2024, 3, 15}, 19'797}, {{2026, 12, 22}, 20'809},
        {{1900, 3, 1}, -25'508}, {{2100, 3, 1}, 47'541},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(isoDate(c.date));
        // Both directions are compared with the same row, so two errors that cancel out would
        // still show. The rows before 1970 need negative counts: 1969-12-31 is day -1.
        EXPECT_EQ(daysSinceEpoch(c.date), c.days);
        EXPECT_EQ(dateOfDay(c.days), c.date);
    }
    // Every day of two centuries comes back as itself, one day after the one before.
    Date previous = dateOfDay(daysSinceEpoch({1900, 1, 1}) - 1);
    for (std::int64_t day = daysSinceEpoch({1900, 1, 1}); day <= daysSinceEpoch({2100, 12, 31});
         ++day) {
        const Date date = dateOfDay(day);
        // Assertions end the walk at the first bad day; plain expectations could report tens of
        // thousands of failures after one slip.
        ASSERT_TRUE(isValidDate(date)) << day;
        ASSERT_EQ(daysSinceEpoch(date), day);
        const bool nextDay = date.day == previous.day + 1 && date.month == previous.month;
        // The month length is looked up for the previous date's own year, so 28 February may be
        // followed by 1 March in 2023 but not in 2024.
        const bool nextMonth =
            date.day == 1 && previous.day == daysInMonth(previous.year, previous.month);
        ASSERT_TRUE(nextDay || nextMonth) << isoDate(previous) << " then " << isoDate(date);
        previous = date;
    }
}

TEST(CalendarTest, KnowsTheLeapYears) {
    EXPECT_EQ(daysInMonth(2024, 2), 29);
    EXPECT_EQ(daysInMonth(2023, 2), 28);
    // 1900 divides by 100 but not by 400 and is a common year; 2000 divides by 400 and is a leap
    // year. A month outside 1 to 12 has 0 days.
    EXPECT_EQ(daysInMonth(1900, 2), 28);
    EXPECT_EQ(daysInMonth(2000, 2), 29);
    EXPECT_EQ(daysInMonth(2024, 13), 0);
    EXPECT_FALSE(isValidDate({2023, 2, 29}));
    EXPECT_FALSE(isValidDate({2024, 4, 31}));
    EXPECT_FALSE(isValidDate({2024, 0, 1}));
}

TEST(CalendarTest, ParsesDatesAndTimesOfDay) {
    struct DateCase {
        const char* text;
        std::optional<Date> date;
    };
    const DateCase dates[] = {
        {"2024-11-05", Date{2024, 11, 5}}, {"2024-02-29", Date{2024, 2, 29}},
        {"2023-02-29", std::nullopt},      {"2024-1-05", std::nullopt},
        {"2024-11-5", std::nullopt},       {"2024/11/05", std::nullopt},
        {"2024-11-05x", std::nullopt},     {"", std::nullopt},
    };
    for (const DateCase& c : dates) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseIsoDate(c.text), c.date);
    }
    struct TimeCase {
        const char* text;
        std::optional<int> second;
    };
    // The hour may have one or two digits, minutes and seconds need exactly two, and the seconds
    // may be left out. 9:05 is 9 * 3600 + 5 * 60 = 32,700. 24:00 is refused, so 86,399 is the
    // largest result.
    const TimeCase times[] = {
        {"14:30", 52'200},       {"9:05", 32'700},           {"14:30:05", 52'205},
        {"0:00:00", 0},          {"23:59:59", 86'399},       {"24:00", std::nullopt},
        {"12:60", std::nullopt}, {"12:30:60", std::nullopt}, {"12", std::nullopt},
        {"12:3", std::nullopt},  {"12:30:5", std::nullopt},  {"123:00", std::nullopt},
        {"-1:00", std::nullopt},
    };
    for (const TimeCase& c : times) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseTimeOfDay(c.text), c.second);
    }
    EXPECT_EQ(timeOfDayClock(52'205), "14:30:05");
    EXPECT_EQ(isoDate({987, 6, 5}), "0987-06-05");
}

TEST(CalendarTest, LocalSecondsSplitBackIntoDateAndTime) {
    // The day before the epoch is the hard case: its last second is local second -1, which a
    // division rounding towards zero would place on 1970-01-01.
    for (const Date date : {Date{1969, 12, 31}, Date{1970, 1, 1}, Date{2024, 11, 5}}) {
        for (const int second : {0, 1, 43'200, 86'399}) {
            const std::int64_t local = localSecond(date, second);
            EXPECT_EQ(dateOfLocalSecond(local), date) << isoDate(date) << " " << second;
            EXPECT_EQ(secondOfDayOf(local), second);
        }
    }
}

}  // namespace
}  // namespace pemvora::recording
