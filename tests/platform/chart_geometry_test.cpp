#include "platform/chart_geometry.h"

#include <gtest/gtest.h>

#include <optional>

namespace pemvora::platform {
namespace {

// Two curves of 10 points on 0..100 in a plot 100 px wide and 200 px high at (20, 10): slots
// of 10 px, 2 px of height per unit.
class ChartGeometryTest : public ::testing::Test {
protected:
    void SetUp() override {
        chart.setCurveCount(2);
        chart.setPointCount(10);
        chart.setVerticalMax(100);
    }

    void set(int curve, int point, double value) {
        chart.setCurrentCurve(curve);
        chart.setCurrentPoint(point);
        chart.setPointValue(value);
    }

    LineChart chart;
    const PlotArea plot{20, 10, 120, 210};
};

TEST_F(ChartGeometryTest, APointStandsInTheMiddleOfItsSlotAtItsValuesHeight) {
    struct Case {
        const char* name;
        int verticalMax;
        int point;
        double value;
        double x;
        double y;
    };
    const Case cases[] = {
        {"zero on the bottom edge", 100, 0, 0, 25, 210},
        {"half way up", 100, 3, 50, 55, 110},
        {"a fraction of a unit", 100, 9, 0.25, 115, 209.5},
        {"the top of the scale", 100, 4, 100, 65, 10},
        {"above the scale, on the top edge", 100, 4, 5000, 65, 10},
        {"a scale of 0 draws every point on the top edge", 0, 2, 0, 45, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chart.setVerticalMax(c.verticalMax);
        set(1, c.point, c.value);
        const ChartPoint at = pointPosition(chart, plot, 1, c.point);
        EXPECT_DOUBLE_EQ(at.x, c.x);
        EXPECT_DOUBLE_EQ(at.y, c.y);
    }
}

TEST_F(ChartGeometryTest, TheMarkerUnderThePointerWithAPixelOfSlack) {
    // Curve 0 at point 3 stands at (55, 110); every other point of both curves at 0, on the
    // bottom edge (y 210).
    set(0, 3, 50);
    struct Case {
        const char* name;
        double x;
        double y;
        std::optional<MarkerHit> hit;
    };
    const Case cases[] = {
        {"on the point", 55, 110, MarkerHit{0, 3}},
        {"on the square's corner", 57.5, 107.5, MarkerHit{0, 3}},
        {"one pixel past the square", 51.5, 113.5, MarkerHit{0, 3}},
        {"beyond the slack to the right", 58.6, 110, std::nullopt},
        {"beyond the slack above", 55, 106.4, std::nullopt},
        {"between the curves", 55, 160, std::nullopt},
        {"between two slots of the bottom row", 30, 210, std::nullopt},
        {"outside the plot", 5, 5, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(markerAt(chart, plot, c.x, c.y), c.hit);
    }
}

TEST_F(ChartGeometryTest, WhereMarkersOverlapTheCurveDrawnLastWins) {
    // Point 3 of both curves at 50: the same place.
    set(0, 3, 50);
    set(1, 3, 50);
    EXPECT_EQ(markerAt(chart, plot, 55, 110), (MarkerHit{1, 3}));
    // Every point of both curves lies on the bottom edge but these: the later curve's marker
    // wins there too.
    EXPECT_EQ(markerAt(chart, plot, 85, 210), (MarkerHit{1, 6}));
    // Curve 1 elsewhere: curve 0's marker is found under it when curve 1 has moved away.
    set(1, 3, 90);
    EXPECT_EQ(markerAt(chart, plot, 55, 110), (MarkerHit{0, 3}));
    EXPECT_EQ(markerAt(chart, plot, 55, 30), (MarkerHit{1, 3}));
}

TEST_F(ChartGeometryTest, MarkersOfNarrowSlotsOverlapAndTheLeftmostIsFound) {
    // 100 points in 100 px: slots of 1 px, so a pointer covers several markers of one curve.
    chart.setPointCount(100);
    EXPECT_EQ(markerAt(chart, plot, 20.5, 210), (MarkerHit{1, 0}));
    EXPECT_EQ(markerAt(chart, plot, 60, 210), (MarkerHit{1, 36}));
}

}  // namespace
}  // namespace pemvora::platform
