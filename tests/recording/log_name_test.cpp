#include "recording/log_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/housekeeping.h"

namespace pemvora::recording {
namespace {

TEST(LogNameTest, GivesTheDateOrTheTwoDatesOfAName) {
    struct Case {
        const char* name;
        std::vector<Date> dates;
    };
    const Case cases[] = {
        {"QUMA2024315.csv", {{2024, 3, 15}}},
        {"QUMA20241225.csv", {{2024, 12, 25}}},
        {"QUMA202411.csv", {{2024, 1, 1}}},
        {"QUMA2024115.csv", {{2024, 1, 15}, {2024, 11, 5}}},
        {"QUMA2024111.csv", {{2024, 1, 11}, {2024, 11, 1}}},
        {"QUMA2024129.csv", {{2024, 1, 29}, {2024, 12, 9}}},
        {"QUMA2024110.csv", {{2024, 1, 10}}},  // 11 October would be QUMA20241011
        {"QUMA2024101.csv", {{2024, 10, 1}}},
        {"QUMA2024131.csv", {{2024, 1, 31}}},
        {"QUMA2024229.csv", {{2024, 2, 29}}},
        {"QUMA2023229.csv", {}},  // not a leap year
        {"QUMA2024230.csv", {}},
        {"QUMA20241315.csv", {}},
        {"QUMA2024315.txt", {}},
        {"quma2024315.csv", {}},
        {"QUMA2024.csv", {}},
        {"QUMA24315.csv", {}},
        {"QUMA2024315.csv.png", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(datesOfLogName(c.name), c.dates);
    }
}

// The reader and the writer agree on every date of a leap year, and exactly the 18 pairs
// (11 to 19 and 21 to 29 January against 1 to 9 November and December) share a name.
TEST(LogNameTest, ReadsBackTheNameOfEveryDateTheMonitorWrites) {
    int shared = 0;
    for (int month = 1; month <= 12; ++month) {
        for (int day = 1; day <= daysInMonth(2024, month); ++day) {
            const std::string name = history::dailyLogName({2024, month, day, 0, 0, 0});
            const std::vector<Date> dates = datesOfLogName(name);
            ASSERT_FALSE(dates.empty()) << name;
            ASSERT_LE(dates.size(), 2U) << name;
            const Date date{2024, month, day};
            EXPECT_TRUE(dates.front() == date || dates.back() == date) << name;
            shared += dates.size() == 2 && dates.front() == date ? 1 : 0;
        }
    }
    EXPECT_EQ(shared, 18);
}

}  // namespace
}  // namespace pemvora::recording
