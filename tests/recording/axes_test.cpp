/*
 * Checks how axes are laid out and how numbers are written, using tables of inputs and wanted
 * results. valueAxis gets the range of the data and has to return bounds around it with labelled
 * ticks. timeTicks gets a span, a width in pixels and a least distance, and the step it picks
 * decides the form of the labels and which ticks start a new day. The text helpers are compared
 * with literal strings.
 */
#include "recording/axes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "recording/calendar.h"

namespace pemvora::recording {
namespace {

TEST(ValueAxisTest, HoldsTheDataOnRoundSteps) {
    struct Case {
        double min, max;
        double low, high;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {0.454, 29.979, 0, 30, {"0", "10", "20", "30"}},
        {0.0454, 2.9979, 0, 3, {"0", "1", "2", "3"}},
        {0.0454, 1.9979, 0, 2, {"0.0", "0.5", "1.0", "1.5", "2.0"}},
        {11.9, 12.4, 11.9, 12.4, {"11.9", "12.0", "12.1", "12.2", "12.3", "12.4"}},
        {-1.2, 0.7, -1.5, 1.0, {"-1.5", "-1.0", "-0.5", "0.0", "0.5", "1.0"}},
        {12.345, 12.345, 11.0, 13.6, {}},  // flat: a band around the value
        {0, 0, -1, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
        const ValueAxis axis = valueAxis(c.min, c.max);
        EXPECT_LE(axis.low, c.min);
        EXPECT_GE(axis.high, c.max);
        // The tolerance of 0.5 leaves room for the flat row, whose band is given as roughly 11.0
        // to 13.6. Rows with labels are pinned exactly further down: 0.0454 to 1.9979 must give
        // steps of 0.5, with one decimal throughout, so that zero reads 0.0.
        EXPECT_NEAR(axis.low, c.low, 0.5);
        EXPECT_NEAR(axis.high, c.high, 0.5);
        EXPECT_GE(axis.ticks.size(), 3U);
        EXPECT_LE(axis.ticks.size(), 11U);
        if (!c.labels.empty()) {
            std::vector<std::string> labels;
            for (const ValueTick& t : axis.ticks) {
                labels.push_back(t.label);
            }
            EXPECT_EQ(labels, c.labels);
        }
    }
}

TEST(TimeTicksTest, StepsFromSecondsToDaysWithTheSpan) {
    const std::int64_t start = localSecond({2024, 3, 15}, 14 * 3600 + 30 * 60 + 5);
    struct Case {
        const char* name;
        std::int64_t span;
        std::int64_t step;
        const char* firstLabel;
    };
    // Ticks at least 120 px apart on 1400 px: the smallest round step that keeps them so.
    const Case cases[] = {
        {"a minute", 60, 10, "14:30:10"},
        {"ten minutes", 600, 60, "14:31"},
        {"an hour", 3600, 600, "14:40"},
        {"a day", 86'400, 10'800, "15:00"},
        {"a week", std::int64_t{7} * 86'400, 86'400, "03-16"},
        {"a month", std::int64_t{31} * 86'400, 604'800, "03-22"},
        {"a year", std::int64_t{365} * 86'400, std::int64_t{5} * 604'800, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TimeTick> ticks = timeTicks(start, start + c.span, 1400, 120);
        // One minute on 1400 px is 23.3 px a second: steps of 5 s would stand 117 px apart, under
        // the 120 asked for, so 10 s is wanted. The start at 14:30:05 is off that grid, which
        // makes 14:30:10 the first tick. The assertion guards the access to ticks[1] below.
        ASSERT_GE(ticks.size(), 2U);
        EXPECT_LE(ticks.size(), 12U);
        EXPECT_EQ(ticks[1].second - ticks[0].second, c.step);
        EXPECT_GE(ticks.front().second, start);
        EXPECT_LE(ticks.back().second, start + c.span);
        if (*c.firstLabel != '\0') {
            EXPECT_EQ(ticks.front().label, c.firstLabel);
        }
        // The date goes with the first tick and with each tick on a new day.
        EXPECT_EQ(ticks.front().date, isoDate(dateOfLocalSecond(ticks.front().second)));
        for (std::size_t i = 1; i < ticks.size(); ++i) {
            const bool newDay =
                !(dateOfLocalSecond(ticks[i].second) == dateOfLocalSecond(ticks[i - 1].second));
            EXPECT_EQ(!ticks[i].date.empty(), newDay) << ticks[i].label;
        }
    }
}

TEST(FigureTextTest, WritesDurationsAndShortNumbers) {
    EXPECT_EQ(durationText(0), "0 s");
    EXPECT_EQ(durationText(600), "10 min");
    EXPECT_EQ(durationText(599), "9 min 59 s");
    EXPECT_EQ(durationText(3605), "1 h 5 s");
    EXPECT_EQ(durationText(86'400 + 7384), "1 d 2 h 3 min 4 s");
    // These results fit five significant digits with trailing zeros dropped: 14.809123 becomes
    // 14.809 and 30.0 becomes 30. Negative zero has to lose its sign.
    EXPECT_EQ(shortNumber(14.809123), "14.809");
    EXPECT_EQ(shortNumber(316.23), "316.23");
    EXPECT_EQ(shortNumber(0.1234), "0.1234");
    EXPECT_EQ(shortNumber(30.0), "30");
    EXPECT_EQ(shortNumber(-0.0), "0");
}

}  // namespace
}  // namespace pemvora::recording
