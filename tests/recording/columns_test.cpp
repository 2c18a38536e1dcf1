/*
 * Feeds made-up records to the two consumers that condense a recording. ColumnReducer sorts
 * records by local second into a bounded number of equally wide columns, which widen when the time
 * covered outgrows them; the tests check that extremes, record counts and gaps survive this.
 * RecordingSummary gathers figures over all records instead. Both must cope with seconds that
 * arrive out of order and with NaN, which stands for an overload.
 */
#include "recording/columns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pemvora::recording {
namespace {

// Derives the date and the second of the day from the one local second, so the three time fields
// of a record cannot disagree. The texts are left unset; a test that needs one fills it in itself.
Record recordAt(std::int64_t second, double volts, double watts = 1) {
    Record r;
    r.date = dateOfLocalSecond(second);
    r.localSecond = second;
    r.line.secondOfDay = secondOfDayOf(second);
    // The position in this list is the quantity: voltage comes first and power third, which is why
    // a NaN passed as `watts` shows up under kPower.
    r.line.values = {volts, volts / 10, watts, 10, 0, 0};
    return r;
}

const std::int64_t kMidnight = localSecond({2024, 3, 15}, 0);

// A day reduced to a few hundred columns still holds the one second that spiked and the one
// that dipped, and its columns cover the day without overlap.
TEST(ColumnReducerTest, KeepsEveryColumnsExtremesThroughAnyReduction) {
    for (const std::size_t maxColumns : {2U, 3U, 100U, 3200U}) {
        SCOPED_TRACE(maxColumns);
        ColumnReducer reducer(maxColumns);
        for (std::int64_t s = 0; s < kSecondsPerDay; ++s) {
            const double volts = s == 40'000 ? 99.0 : (s == 50'001 ? -5.0 : 12.0);
            reducer.add(recordAt(kMidnight + s, volts));
        }
        const std::vector<Column>& columns = reducer.columns();
        ASSERT_LE(columns.size(), maxColumns);
        // Columns times width must exceed 86,399, so together they span the whole day; the last
        // column may reach past its end.
        EXPECT_GT(static_cast<double>(columns.size()) * static_cast<double>(reducer.width()),
                  static_cast<double>(kSecondsPerDay) - 1);
        EXPECT_EQ(reducer.origin(), kMidnight);
        std::int64_t records = 0;
        float highest = 0;
        float lowest = 100;
        for (const Column& c : columns) {
            records += c.records;
            highest = std::max(highest, c.extents[kVoltage].max);
            lowest = std::min(lowest, c.extents[kVoltage].min);
            // `records` already includes this column, so it exceeds c.records once an earlier
            // column held something. A gap mark is thus refused after the first filled column, as
            // the day has no second missing.
            EXPECT_FALSE(c.gapBefore && records > c.records);
        }
        EXPECT_EQ(records, kSecondsPerDay);
        EXPECT_EQ(highest, 99.0F);
        EXPECT_EQ(lowest, -5.0F);
        // The origin is midnight here, so the offset within the day divided by the column width is
        // the index. The spike has to be in that very column, not merely somewhere in the day.
        const auto spike = static_cast<std::size_t>(40'000 / reducer.width());
        EXPECT_EQ(columns[spike].extents[kVoltage].max, 99.0F);
    }
}

TEST(ColumnReducerTest, MarksGapsAndLeavesOverloadsOut) {
    ColumnReducer reducer(1000);
    const double overload = std::numeric_limits<double>::quiet_NaN();
    reducer.add(recordAt(kMidnight + 0, 1));
    reducer.add(recordAt(kMidnight + 1, 2, overload));
    reducer.add(recordAt(kMidnight + 3, 3));  // one second missed: no gap yet
    reducer.add(recordAt(kMidnight + 6, 4));  // two missed: a gap
    // Seven seconds fit easily into 1000 columns, so no widening happens and an index below is
    // simply the offset in seconds. Seconds 2, 4 and 5 had no record but still take up a column.
    ASSERT_EQ(reducer.width(), 1);
    const std::vector<Column>& c = reducer.columns();
    ASSERT_EQ(c.size(), 7U);
    EXPECT_EQ(c[2].records, 0);
    EXPECT_FALSE(c[3].gapBefore);
    EXPECT_TRUE(c[6].gapBefore);
    // An overload drops out of its own quantity alone: the voltage of the same record still
    // counts.
    EXPECT_FALSE(c[1].extents[kPower].any);
    EXPECT_TRUE(c[1].extents[kVoltage].any);
    EXPECT_EQ(c[6].extents[kVoltage].first, 4.0F);
}

// A file read after a later one, or a shared name read on its first date, brings earlier
// seconds: the columns grow in front, on the same grid.
TEST(ColumnReducerTest, TakesRecordsOutOfOrder) {
    ColumnReducer reducer(8);
    reducer.add(recordAt(kMidnight + 100, 1));
    reducer.add(recordAt(kMidnight + 101, 2));
    reducer.add(recordAt(kMidnight + 90, 3));
    EXPECT_LE(reducer.origin(), kMidnight + 90);
    EXPECT_LE(reducer.columns().size(), 8U);
    // Origin and width are read afresh on each call, because an add in between may change both.
    const auto at = [&](std::int64_t s) {
        return reducer.columns()[static_cast<std::size_t>((kMidnight + s - reducer.origin()) /
                                                          reducer.width())];
    };
    EXPECT_EQ(at(90).extents[kVoltage].max, 3.0F);
    // Seconds 90 to 101 are 12 seconds for 8 columns, so 100 and 101 may share one. The maximum is
    // 2 either way, as second 100 held 1.
    EXPECT_EQ(at(101).extents[kVoltage].max, 2.0F);
    reducer.add(recordAt(kMidnight - 10'000, 4));
    EXPECT_LE(reducer.columns().size(), 8U);
    EXPECT_EQ(at(-10'000).extents[kVoltage].max, 4.0F);
    std::int64_t records = 0;
    for (const Column& c : reducer.columns()) {
        records += c.records;
    }
    EXPECT_EQ(records, 4);
}

TEST(RecordingSummaryTest, GivesTheFiguresOfTheWholeRecording) {
    RecordingSummary summary;
    const double overload = std::numeric_limits<double>::quiet_NaN();
    for (const auto& [second, volts, watts] :
         std::initializer_list<std::tuple<std::int64_t, double, double>>{
             {10, 2.0, 4.0}, {11, 4.0, overload}, {5, 6.0, 8.0}}) {
        Record r = recordAt(kMidnight + second, volts, watts);
        // This string is gone after each pass while lastEnergy is read after the loop, so the
        // summary has to keep its own copy.
        const std::string energy = std::to_string(second);
        r.line.texts[kEnergy] = energy;
        summary.add(r);
    }
    EXPECT_EQ(summary.records, 3);
    EXPECT_EQ(summary.firstSecond, kMidnight + 5);
    EXPECT_EQ(summary.lastSecond, kMidnight + 11);
    EXPECT_EQ(summary.lastEnergy, "11");  // of the latest second, not the last line read
    EXPECT_DOUBLE_EQ(summary.stats[kVoltage].mean(), 4.0);
    EXPECT_DOUBLE_EQ(summary.stats[kVoltage].min, 2.0);
    EXPECT_DOUBLE_EQ(summary.stats[kVoltage].max, 6.0);
    // The NaN counts neither in the number nor in the mean: (4 + 8) / 2 = 6, whereas the voltage
    // averages three values.
    EXPECT_EQ(summary.stats[kPower].count, 2);
    EXPECT_DOUBLE_EQ(summary.stats[kPower].mean(), 6.0);
}

}  // namespace
}  // namespace pemvora::recording
