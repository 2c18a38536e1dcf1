/*
 * Checks what a timer tick does to the two-curve, 60-point chart: the points move one place left,
 * and the shown voltage and current become the new samples at point 59. The tests set the readings
 * first, then let the timer fire through runTicks or time.advance, and read the points back, so a
 * reading counts only once a tick has followed it. Two parameterised suites cover how reading
 * texts become samples on the 10 and 100 scales, and when a tick would change nothing. The scroll
 * test also pins the order of the single writes, seen through the chart's change signal.
 */
#include "chart/sampling.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "chart_fixture.h"
#include "platform/number_text.h"

namespace pemvora::chart {
namespace {

using SamplingTest = ChartFixture;

TEST_F(SamplingTest, TheDesignTimeSpikeMovesLeftAndIsGoneAfterTheThirdTick) {
    ASSERT_EQ(chart().valueAt(0, 2), 45.0);
    // Each pair is the number of ticks run so far and the point where the 45 must then be. The
    // loop body runs one tick per pair, so the counts have to rise by one from entry to entry.
    const std::pair<int, int> spikeAfter[] = {{1, 1}, {2, 0}};
    for (const auto& [ticks, point] : spikeAfter) {
        runTicks(1);
        SCOPED_TRACE(ticks);
        for (int p = 0; p < 60; ++p) {
            EXPECT_EQ(chart().valueAt(0, p), p == point ? 45.0 : 0.0) << "point " << p;
        }
    }
    runTicks(1);
    EXPECT_EQ(curve(0), std::vector<double>(60, 0.0));
    EXPECT_EQ(curve(1), std::vector<double>(60, 0.0));
}

TEST_F(SamplingTest, ASampleKeepsItsValueAllTheWayToPoint0) {
    showReadings("12.345", "0");
    runTicks(1);
    showReadings("0", "0");
    // The sample passes through single precision, so the expected value is the float nearest
    // 12.345 widened to double. Comparing with the double literal 12.345 would fail.
    const double sample = static_cast<double>(12.345F);
    // The check comes before the tick: the sample is at 59 in the first pass and at 0 in the last,
    // whose own tick then pushes it off the chart. That makes 60 ticks after the one that stored
    // it.
    for (int point = 59; point >= 0; --point) {
        SCOPED_TRACE(point);
        ASSERT_EQ(chart().valueAt(0, point), sample);
        EXPECT_EQ(chart().tipText(0, point), "12.345");
        runTicks(1);
    }
    EXPECT_EQ(curve(0), std::vector<double>(60, 0.0));
}

TEST_F(SamplingTest, After60TicksEveryPointIsASampleTakenSinceThePortOpened) {
    form.时钟3.setPeriod(1000);
    for (int tick = 1; tick <= 60; ++tick) {
        // Tick 1 shows "1.5E-1" and "0.01", tick 60 shows "60.5E-1" and "0.60". The voltage ends
        // at 6.05, below the 10 V limit, so the scale never switches and the current is stored
        // without the factor 10.
        showReadings(platform::intToText(tick) + ".5E-1", platform::fixedDecimals(tick / 100.0, 2));
        time.advance(1000);
    }
    for (int p = 0; p < 60; ++p) {
        SCOPED_TRACE(p);
        // Point p holds the sample of tick p + 1. Point 0 has 1.5 / 10 = 0.15 from tick 1, and
        // point 59 has 60.5 / 10 = 6.05 from tick 60.
        EXPECT_EQ(chart().valueAt(0, p), static_cast<double>(static_cast<float>((p + 1.5) / 10)));
        EXPECT_EQ(chart().valueAt(1, p), static_cast<double>(static_cast<float>((p + 1) / 100.0)));
    }
}

TEST_F(SamplingTest, AStoppedTimerLeavesTheChartAsItIs) {
    showReadings("3", "1");
    runTicks(2);
    // A period of 0 stops the timer, so the 5000 ms below bring no tick and the zeros shown
    // afterwards never reach the chart.
    form.时钟3.setPeriod(0);
    const std::vector<double> voltage = curve(0);
    showReadings("0", "0");
    time.advance(5000);
    EXPECT_EQ(curve(0), voltage);
    EXPECT_EQ(chart().valueAt(0, 59), 3.0);
}

// One pair of reading texts and what a single tick must make of it. The samples are the values as
// drawn, so currentSample already includes the factor 10 when maxAfter is 100.
struct ReadingCase {
    const char* name;
    const char* volts;
    const char* amps;
    bool largeRangeBefore;
    double voltageSample;
    double currentSample;
    int maxAfter;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const ReadingCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadingTest : public ChartFixture, public ::testing::WithParamInterface<ReadingCase> {};

// The scale after the tick decides the rest: a maximum of 100 goes with 20 divisions and 单选框2
// checked, a maximum of 10 with 10 divisions and 单选框2 unchecked.
TEST_P(ReadingTest, OneTickStoresTheSamplesOnTheRightScale) {
    const ReadingCase& c = GetParam();
    if (c.largeRangeBefore) {
        form.单选框2.click();
    }
    showReadings(c.volts, c.amps);
    runTicks(1);
    EXPECT_EQ(chart().valueAt(0, 59), c.voltageSample);
    EXPECT_EQ(chart().valueAt(1, 59), c.currentSample);
    EXPECT_EQ(chart().verticalMax(), c.maxAfter);
    EXPECT_EQ(chart().verticalDivisions(), c.maxAfter == 100 ? 20 : 10);
    EXPECT_EQ(form.单选框2.checked(), c.maxAfter == 100 ? 1 : 0);
}

// Rounds to single precision and widens again, as the stored samples are. It is needed for values
// such as 10.001 that a float can't hold exactly; 2.5 or 25.0 can be written directly.
constexpr double asFloat(double x) {
    return static_cast<double>(static_cast<float>(x));
}

// The switch needs a voltage strictly above 10 after rounding to float, and it already scales the
// current of the same tick: "10.001" with "2.5" gives 25. For "0.123" the float is multiplied as a
// double and only the product is rounded again. Negative readings are stored as 0, and 1e9 is cut
// to 10000000.
INSTANTIATE_TEST_SUITE_P(
    Readings, ReadingTest,
    ::testing::Values(
        ReadingCase{"Exactly10VStays", "10", "2.5", false, 10.0, 2.5, 10},
        ReadingCase{"TenPointZeroZeroZeroStays", "10.000", "2.5", false, 10.0, 2.5, 10},
        // 10.0000001 rounds to 10 in single precision.
        ReadingCase{"BelowFloatResolutionStays", "10.0000001", "2.5", false, 10.0, 2.5, 10},
        ReadingCase{"JustAboveSwitchesWithTheCurrentTimes10", "10.001", "2.5", false,
                    asFloat(10.001), 25.0, 100},
        ReadingCase{"CurrentTimes10OnTheLargeRange", "5", "2.5", true, 5.0, 25.0, 100},
        ReadingCase{"CurrentProductRoundedToFloat", "5", "0.123", true, 5.0,
                    asFloat(static_cast<double>(0.123F) * 10.0), 100},
        ReadingCase{"FullWidthDigitsCount", "１２", "１", false, 12.0, 10.0, 100},
        ReadingCase{"NoNumberIsZero", "abc", "", false, 0.0, 0.0, 10},
        ReadingCase{"NegativeIsStoredAsZero", "-3", "-0.5", false, 0.0, 0.0, 10},
        ReadingCase{"HugeIsStoredAtTheTop", "1e9", "1", true, 10000000.0, 10.0, 100}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SamplingTest, TheSwitchOnlyGoesToTheLargeRange) {
    showReadings("12", "1");
    runTicks(1);
    ASSERT_EQ(chart().verticalMax(), 100);
    showReadings("3", "1");
    runTicks(3);
    EXPECT_EQ(chart().verticalMax(), 100);
    EXPECT_EQ(form.单选框2.checked(), 1);

    // Back to the small range by hand while the voltage is high: it holds until the next tick.
    showReadings("12", "1");
    // The click alone sets the maximum to 10 although 12 V is shown. 999 ms stay just short of the
    // next tick; the last millisecond reaches it, and that tick switches back to 100.
    form.单选框1.click();
    EXPECT_EQ(chart().verticalMax(), 10);
    time.advance(999);
    EXPECT_EQ(chart().verticalMax(), 10);
    time.advance(1);
    EXPECT_EQ(chart().verticalMax(), 100);
}

TEST_F(SamplingTest, ScrollWritesEachCurveFromTheLastPointToTheFirst) {
    runTicks(3);  // the design-time spike is gone
    showReadings("4", "2");
    // This tick puts 4 and 2 at point 59 before the recording starts, so the recorded tick has a
    // non-zero old value to carry to point 58.
    time.advance(1000);
    // Which curve and point every write of the next tick leaves selected, and the value there.
    struct Write {
        int curve;
        int point;
        double value;
        bool operator==(const Write&) const = default;
    };
    std::vector<Write> writes;
    const auto watch = form.曲线图控件1.changed.subscribe([&] {
        writes.push_back(Write{chart().currentCurve(), chart().currentPoint(),
                               chart().valueAt(chart().currentCurve(), chart().currentPoint())});
    });
    showReadings("6", "3");
    time.advance(1000);

    std::vector<Write> expected;
    const double previous[] = {4.0, 2.0};
    const double latest[] = {6.0, 3.0};
    for (int c = 0; c < 2; ++c) {
        // Selecting the curve leaves the point where the last loop ended, point 0.
        expected.push_back({c, 0, 0.0});
        for (int p = 59; p >= 0; --p) {
            // The signal fires once when the point is selected, still showing the old value, and
            // once when the value is written. For curve 0, point 59 goes from 4 to 6 and point 58
            // from 0 to 4; the other points stay at 0 but are written all the same.
            const double before = p == 59 ? previous[c] : 0.0;
            const double after = p == 59 ? latest[c] : (p == 58 ? previous[c] : 0.0);
            expected.push_back({c, p, before});  // currentPoint
            expected.push_back({c, p, after});   // pointValue
        }
    }
    // Each curve gives one change for selecting it and two for each of its 60 points: 2 * (1 + 2 *
    // 60) = 242.
    ASSERT_EQ(writes.size(), 242U);
    for (std::size_t k = 0; k < writes.size(); ++k) {
        ASSERT_EQ(writes[k], expected[k]) << "write " << k;
    }
}

// A chart ticked `ticks` times with `volts` and `amps` shown, then changed by `then`.
struct IdleCase {
    const char* name;
    const char* volts;
    const char* amps;
    int ticks;
    // Runs after the ticks and before the idle check; null leaves the chart as the ticks left it.
    void (*then)(ChartForm& form);
    bool idle;
};

void PrintTo(const IdleCase& c, std::ostream* os) {
    *os << c.name;
}

class IdleTest : public ChartFixture, public ::testing::WithParamInterface<IdleCase> {
protected:
    // Everything a chart tick can change: the picture, the selection, the newest samples and
    // the preset.
    struct State {
        std::uint64_t revision;
        int curve;
        int point;
        std::vector<float> latest;
        int smallRange;
        bool operator==(const State&) const = default;
    };
    [[nodiscard]] State state() const {
        return State{chart().revision(), chart().currentCurve(), chart().currentPoint(),
                     globals.curveLatest, form.单选框1.checked()};
    }
};

// The prediction is asked first, then a real tick is run and the state compared. Both must match
// the row, so a wrong "idle" fails as surely as a missed one.
TEST_P(IdleTest, IsIdleExactlyWhenATickChangesNothing) {
    const IdleCase& c = GetParam();
    showReadings(c.volts, c.amps);
    if (c.ticks > 0) {
        runTicks(c.ticks);
    }
    if (c.then != nullptr) {
        c.then(form);
    }
    EXPECT_EQ(sampleChartTickIsIdle(controls, globals), c.idle);
    const State before = state();
    sampleChartTick(controls, globals);
    EXPECT_EQ(state() == before, c.idle) << "whether the tick left everything as it was";
}

// 61 ticks are more than the 60 points, so the whole chart holds the shown reading. In the last
// row the current drawn is 1.234 * 10 = 12.34; showing "12.34" looks the same as the drawn value,
// but the next sample would be 123.4, so the chart isn't idle.
INSTANTIATE_TEST_SUITE_P(
    Charts, IdleTest,
    ::testing::Values(IdleCase{"TheStoredSpikeBeforeAnyTick", "0", "0", 0, nullptr, false},
                      IdleCase{"TwoTicksLeaveTheSpikeAtPoint0", "0", "0", 2, nullptr, false},
                      IdleCase{"FlatZeros", "0", "0", 61, nullptr, true},
                      IdleCase{"FlatZerosShownAsOtherTexts", "0", "0", 61,
                               [](ChartForm& form) {
                                   form.电压显示框.setText("0.000");
                                   // Negative zero compares equal to zero, so this text doesn't
                                   // count as a new sample.
                                   form.电流显示框.setText("-0");
                               },
                               true},
                      IdleCase{"FlatZerosThenAVoltage", "0", "0", 61,
                               [](ChartForm& form) { form.电压显示框.setText("0.001"); }, false},
                      // Stored as 0, but the newest sample changes.
                      IdleCase{"FlatZerosThenANegativeCurrent", "0", "0", 61,
                               [](ChartForm& form) { form.电流显示框.setText("-1"); }, false},
                      IdleCase{"FlatZerosButOnePoint", "0", "0", 61,
                               [](ChartForm& form) {
                                   platform::LineChart& chart = form.曲线图控件1;
                                   chart.setCurrentCurve(0);
                                   chart.setCurrentPoint(30);
                                   chart.setPointValue(1.0);
                                   // Puts the selection back on curve 1, point 0, where a tick
                                   // leaves it, so that the changed point 30 is the only reason
                                   // for not being idle.
                                   chart.setCurrentCurve(1);
                                   chart.setCurrentPoint(0);
                               },
                               false},
                      IdleCase{"FlatZerosWithTheSelectionMoved", "0", "0", 61,
                               [](ChartForm& form) { form.曲线图控件1.setCurrentPoint(7); }, false},
                      IdleCase{"FlatAt10VOnTheSmallRange", "10", "2.5", 61, nullptr, true},
                      // The first tick switched to the large range; the current is drawn x 10.
                      IdleCase{"FlatAbove10VOnTheLargeRange", "12.345", "1.234", 61, nullptr, true},
                      IdleCase{"FlatAbove10VBackOnTheSmallRangeByHand", "12.345", "1.234", 61,
                               [](ChartForm& form) { form.单选框1.click(); }, false},
                      IdleCase{"FlatOnTheLargeRangeThenTheCurrentUnscaled", "12.345", "1.234", 61,
                               [](ChartForm& form) { form.电流显示框.setText("12.34"); }, false}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace pemvora::chart
