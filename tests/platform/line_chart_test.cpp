/*
 * Checks what LineChart promises its callers: the values it accepts, what a resize keeps, when it
 * notifies, and how the tip text is built. Each test starts from a chart filled through its
 * selection, since names, colors and point values are written to the current curve and point,
 * while valueAt, nameOf and colorOf read by index. The tests built on tables run every row through
 * one loop and name the row with SCOPED_TRACE, so a failure points at its case. Notifications and
 * the revision are separate signals: the first follows writes, the second changes in what is
 * stored.
 */
#include "platform/line_chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

namespace pemvora::platform {
namespace {

// A chart of 2 curves with 60 points, each point holding 100 * curve + point.
class LineChartTest : public ::testing::Test {
protected:
    // The counts come before the selection because an index past the last one is stored as 0. The
    // loop leaves curve 1 and point 59 selected, so a test that needs another point must select it
    // first.
    void SetUp() override {
        chart.setCurveCount(2);
        chart.setPointCount(60);
        for (int c = 0; c < 2; ++c) {
            chart.setCurrentCurve(c);
            for (int p = 0; p < 60; ++p) {
                chart.setCurrentPoint(p);
                chart.setPointValue(100.0 * c + p);
            }
        }
    }

    // Reads by index, so the selection stays as the test left it. Exact comparison is sound here:
    // the values are small whole numbers, which a double holds exactly. They are also all
    // different, since points stay below 100, so a value that moved to another place shows up.
    [[nodiscard]] bool holdsTheFilledValues() const {
        for (int c = 0; c < 2; ++c) {
            for (int p = 0; p < 60; ++p) {
                if (chart.valueAt(c, p) != 100.0 * c + p) {
                    return false;
                }
            }
        }
        return true;
    }

    // GoogleTest builds a new fixture for each test, so no write carries over from one test to the
    // next.
    LineChart chart;
};

// Pairs a setter with the getter of the same property. The getters go in as member function
// pointers, which std::function calls on the chart it is given.
struct ClampCase {
    const char* name;
    std::function<void(LineChart&, int)> write;
    std::function<int(const LineChart&)> read;
    int written;
    int stored;
};

// Two rules meet in this table. Counts, divisions and the vertical maximum go to the nearest
// limit, so a curve count of 101 becomes 100; a selection out of range goes back to 0, so curve 2
// of 2 gives 0 and not 1.
TEST_F(LineChartTest, IntegerPropertiesAreClampedOnWrite) {
    const auto curveCount = [](LineChart& c, int v) { c.setCurveCount(v); };
    const auto pointCount = [](LineChart& c, int v) { c.setPointCount(v); };
    const auto verticalMax = [](LineChart& c, int v) { c.setVerticalMax(v); };
    const auto divisions = [](LineChart& c, int v) { c.setVerticalDivisions(v); };
    const auto currentCurve = [](LineChart& c, int v) { c.setCurrentCurve(v); };
    const auto currentPoint = [](LineChart& c, int v) { c.setCurrentPoint(v); };
    const ClampCase cases[] = {
        {"curveCount 0", curveCount, &LineChart::curveCount, 0, 1},
        {"curveCount -7", curveCount, &LineChart::curveCount, -7, 1},
        {"curveCount 101", curveCount, &LineChart::curveCount, 101, 100},
        {"curveCount 100", curveCount, &LineChart::curveCount, 100, 100},
        {"pointCount 0", pointCount, &LineChart::pointCount, 0, 1},
        {"pointCount 101", pointCount, &LineChart::pointCount, 101, 100},
        {"verticalMax -1", verticalMax, &LineChart::verticalMax, -1, 0},
        {"verticalMax 0", verticalMax, &LineChart::verticalMax, 0, 0},
        {"verticalMax 10000001", verticalMax, &LineChart::verticalMax, 10000001, 10000000},
        {"verticalDivisions 0", divisions, &LineChart::verticalDivisions, 0, 1},
        {"verticalDivisions 101", divisions, &LineChart::verticalDivisions, 101, 100},
        {"currentCurve 1", currentCurve, &LineChart::currentCurve, 1, 1},
        {"currentCurve 2 (past the last)", currentCurve, &LineChart::currentCurve, 2, 0},
        {"currentCurve -1", currentCurve, &LineChart::currentCurve, -1, 0},
        {"currentPoint 59", currentPoint, &LineChart::currentPoint, 59, 59},
        {"currentPoint 60 (past the last)", currentPoint, &LineChart::currentPoint, 60, 0},
        {"currentPoint -1", currentPoint, &LineChart::currentPoint, -1, 0},
    };
    for (const ClampCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new chart for each row, because a row that changes a count would alter the limits for
        // the selection rows after it. Curve 1 and point 7 are selected beforehand so that a fall
        // back to 0 can be told from a write that was ignored.
        LineChart fresh;
        fresh.setCurveCount(2);
        fresh.setPointCount(60);
        fresh.setCurrentCurve(1);
        fresh.setCurrentPoint(7);
        c.write(fresh, c.written);
        EXPECT_EQ(c.read(fresh), c.stored);
    }
}

// 12.345F widened to double is about 12.34500027, so rounding the stored value to a few decimals
// would fail its row.
TEST_F(LineChartTest, PointValuesOutsideTheRangeAreReplaced) {
    struct Case {
        const char* name;
        double written;
        double stored;
    } const cases[] = {
        {"negative", -0.001, 0.0},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), 0.0},
        {"minus infinity", -std::numeric_limits<double>::infinity(), 0.0},
        {"plus infinity", std::numeric_limits<double>::infinity(), 10000000.0},
        {"just above the top", 10000000.5, 10000000.0},
        {"the top itself", 10000000.0, 10000000.0},
        {"a double kept to the last bit", static_cast<double>(12.345F),
         static_cast<double>(12.345F)},
        {"zero", 0.0, 0.0},
    };
    chart.setCurrentCurve(1);
    chart.setCurrentPoint(33);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chart.setPointValue(c.written);
        EXPECT_EQ(chart.pointValue(), c.stored);
        // -0.0 == 0.0 holds, so the comparison above would let a negative zero through; the sign
        // needs its own check.
        EXPECT_FALSE(std::signbit(chart.pointValue()));
    }
}

TEST_F(LineChartTest, SelectionAddressesOnePointOfOneCurve) {
    chart.setCurrentCurve(1);
    chart.setCurrentPoint(2);
    EXPECT_EQ(chart.pointValue(), 102.0);
    chart.setPointValue(7.5);
    chart.setCurrentCurve(0);
    EXPECT_EQ(chart.currentPoint(), 2);  // choosing a curve keeps the point
    EXPECT_EQ(chart.pointValue(), 2.0);
    EXPECT_EQ(chart.valueAt(1, 2), 7.5);
}

TEST_F(LineChartTest, RewritingTheCurveCountKeepsEveryPointAndSelectsCurve0) {
    chart.setCurrentCurve(1);
    chart.setCurveName("电流");
    chart.setCurveColor(kBlue);
    // The count is already 2, yet the write still moves the selection from curve 1 to curve 0.
    chart.setCurveCount(2);
    EXPECT_EQ(chart.currentCurve(), 0);
    EXPECT_TRUE(holdsTheFilledValues());
    EXPECT_EQ(chart.nameOf(1), "电流");
    EXPECT_EQ(chart.colorOf(1), kBlue);
}

TEST_F(LineChartTest, ChangingTheCountsKeepsWhatStillFits) {
    chart.setCurveCount(3);
    EXPECT_EQ(chart.valueAt(1, 59), 159.0);
    EXPECT_EQ(chart.valueAt(2, 59), 0.0);
    chart.setCurveCount(1);
    chart.setCurveCount(2);
    EXPECT_EQ(chart.valueAt(1, 59), 0.0);  // the dropped curve came back empty
    // Point 40 fits 60 points but not 10, so the shrink sends the selection to 0. Point 19 held
    // 19.0 before it and comes back as 0.0 when the count grows again.
    chart.setCurrentPoint(40);
    chart.setPointCount(10);
    EXPECT_EQ(chart.currentPoint(), 0);
    EXPECT_EQ(chart.valueAt(0, 9), 9.0);
    chart.setPointCount(20);
    EXPECT_EQ(chart.valueAt(0, 9), 9.0);
    EXPECT_EQ(chart.valueAt(0, 19), 0.0);
}

TEST_F(LineChartTest, EveryWriteNotifiesAndNoReadDoes) {
    int notified = 0;
    // Declared after the counter, so it is destroyed first; the callback holds the counter by
    // reference.
    const auto subscription = chart.changed.subscribe([&] { ++notified; });
    chart.setCurrentPoint(5);
    chart.setPointValue(chart.pointValue());  // the same value again
    chart.setVerticalMax(10);
    EXPECT_EQ(notified, 3);
    static_cast<void>(chart.pointCount());
    static_cast<void>(chart.curveName());
    EXPECT_EQ(notified, 3);
}

// The revision moves with every write that changes what is stored, and with no other: a write
// of what is there, a write clamped to what is there, a move of the selection.
TEST_F(LineChartTest, TheRevisionMovesWithAChangeAndWithNothingElse) {
    // The rows share one chart and their order matters. After the two count rows the selection is
    // curve 0, point 0, which holds 0; PointValue makes it 7.25, and only then does the clamped -1
    // change it back to 0 and move the revision. NaN is stored as 0 too, so it counts as the same
    // value.
    struct Case {
        const char* name;
        std::function<void(LineChart&)> change;
        std::function<void(LineChart&)> same;
    } const cases[] = {
        {"CurveCount", [](LineChart& c) { c.setCurveCount(3); },
         [](LineChart& c) { c.setCurveCount(3); }},
        {"CurveName", [](LineChart& c) { c.setCurveName("U"); },
         [](LineChart& c) { c.setCurveName("U"); }},
        {"CurveColor", [](LineChart& c) { c.setCurveColor(0xFF); },
         [](LineChart& c) { c.setCurveColor(0xFF); }},
        {"PointCount", [](LineChart& c) { c.setPointCount(50); },
         [](LineChart& c) { c.setPointCount(50); }},
        {"PointValue", [](LineChart& c) { c.setPointValue(7.25); },
         [](LineChart& c) { c.setPointValue(7.25); }},
        {"PointValueClamped", [](LineChart& c) { c.setPointValue(-1); },
         [](LineChart& c) { c.setPointValue(std::nan("")); }},
        {"PointLabel", [](LineChart& c) { c.setPointLabel("1s"); },
         [](LineChart& c) { c.setPointLabel("1s"); }},
        {"VerticalMax", [](LineChart& c) { c.setVerticalMax(40); },
         [](LineChart& c) { c.setVerticalMax(40); }},
        {"VerticalMaxClamped", [](LineChart& c) { c.setVerticalMax(LineChart::kMaxVertical); },
         [](LineChart& c) { c.setVerticalMax(LineChart::kMaxVertical + 1); }},
        {"VerticalDivisions", [](LineChart& c) { c.setVerticalDivisions(4); },
         [](LineChart& c) { c.setVerticalDivisions(4); }},
        {"ShowTitle", [](LineChart& c) { c.setShowTitle(true); },
         [](LineChart& c) { c.setShowTitle(true); }},
        {"ChartTitle", [](LineChart& c) { c.setChartTitle("t"); },
         [](LineChart& c) { c.setChartTitle("t"); }},
        {"ShowLegend", [](LineChart& c) { c.setShowLegend(true); },
         [](LineChart& c) { c.setShowLegend(true); }},
        {"HorizontalTitle", [](LineChart& c) { c.setHorizontalTitle("s"); },
         [](LineChart& c) { c.setHorizontalTitle("s"); }},
        {"VerticalTitle", [](LineChart& c) { c.setVerticalTitle("V"); },
         [](LineChart& c) { c.setVerticalTitle("V"); }},
        {"AxisColor", [](LineChart& c) { c.setAxisColor(0xFF00); },
         [](LineChart& c) { c.setAxisColor(0xFF00); }},
        {"ValueDecimals", [](LineChart& c) { c.setValueDecimals(1); },
         [](LineChart& c) { c.setValueDecimals(1); }},
        {"ShowPointValues", [](LineChart& c) { c.setShowPointValues(true); },
         [](LineChart& c) { c.setShowPointValues(true); }},
        {"TipTemplate", [](LineChart& c) { c.setTipTemplate("${v} V"); },
         [](LineChart& c) { c.setTipTemplate("${v} V"); }},
        {"ShowBorder", [](LineChart& c) { c.setShowBorder(true); },
         [](LineChart& c) { c.setShowBorder(true); }},
        {"BackColor", [](LineChart& c) { c.setBackColor(0xFFFFFF); },
         [](LineChart& c) { c.setBackColor(0xFFFFFF); }},
        {"Selection", [](LineChart& c) { c.setPointValue(c.pointValue() + 1); },
         [](LineChart& c) {
             // Both indices fit the 3 curves and 50 points set by earlier rows, so the selection
             // really moves.
             c.setCurrentCurve(1);
             c.setCurrentPoint(9);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t before = chart.revision();
        c.change(chart);
        const std::uint64_t changed = chart.revision();
        // Only a difference is asked for, not a step of one.
        EXPECT_NE(changed, before);
        c.same(chart);
        EXPECT_EQ(chart.revision(), changed);
    }
}

// 2.5 with no decimals gives "3", a half rounded away from zero, where printf would normally give
// "2". 9.996 with two decimals carries over to "10.00". Every complete placeholder is replaced,
// and an unclosed one stays as text.
TEST_F(LineChartTest, TipTextFillsTheTemplateWithTheFixedDecimalValue) {
    struct Case {
        const char* tip;
        int decimals;
        double value;
        const char* text;
    } const cases[] = {
        {"${v}", 3, 12.3, "12.300"},
        {"${v}", 3, static_cast<double>(12.345F), "12.345"},
        {"${v}", 3, 0.0, "0.000"},
        {"${v}", 0, 2.5, "3"},
        {"电压 ${v} V", 2, 9.996, "电压 10.00 V"},
        {"${v}/${v}", 1, 4.0, "4.0/4.0"},
        {"no value", 3, 1.0, "no value"},
        {"${v", 3, 1.0, "${v"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tip);
        chart.setTipTemplate(c.tip);
        chart.setValueDecimals(c.decimals);
        // The curve and point must be selected before the value is written, so that it lands where
        // tipText(1, 4) reads.
        chart.setCurrentCurve(1);
        chart.setCurrentPoint(4);
        chart.setPointValue(c.value);
        EXPECT_EQ(chart.tipText(1, 4), c.text);
    }
}

}  // namespace
}  // namespace pemvora::platform
