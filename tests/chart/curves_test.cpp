/*
 * Checks what the two range handlers and the curve set-up write to the chart, and in which order.
 * A click on a radio button reaches applyRange10V or applyRange100V through the fixture's
 * bindings; the handler sets the scale and then each curve's colour and name. The order is
 * observed through the chart's changed signal, which here also reports writes that leave the value
 * as it was. The sampled points must survive all of this.
 */
#include "chart/curves.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart_fixture.h"

namespace pemvora::chart {
namespace {

using CurvesTest = ChartFixture;

// What the chart shows at one moment, for following the order of a handler's writes.
struct Seen {
    // The selected curve; name and color below are read from that curve, so they change with the
    // selection even when neither was written.
    int curve;
    std::string name;
    platform::Color color;
    int max;
    int divisions;
    bool operator==(const Seen&) const = default;
};

// GoogleTest finds this overload through the argument's namespace and uses it in failure messages,
// so it has to stay in the same namespace as Seen.
void PrintTo(const Seen& s, std::ostream* os) {
    *os << "{curve " << s.curve << " \"" << s.name << "\" " << s.color << " max " << s.max << "/"
        << s.divisions << "}";
}

TEST_F(CurvesTest, SetUpNamesAndColoursTheCurvesAndLeavesThePoints) {
    const std::vector<double> voltageBefore = curve(0);
    form.曲线图控件1.setCurrentCurve(0);
    form.曲线图控件1.setCurveName("old");
    // The fixture's constructor has already run the set-up once. This second run must replace the
    // lists in globals: appending would leave four entries where two are expected.
    setUpChartCurves(controls, globals);

    EXPECT_EQ(globals.curveColors, (std::vector<std::int32_t>{255, 16711680}));
    EXPECT_EQ(globals.curveNames, (std::vector<std::string>{"电压", "电流"}));
    EXPECT_EQ(globals.curveLatest, (std::vector<float>{0.0F, 0.0F}));
    EXPECT_EQ(chart().curveCount(), 2);
    // The set-up selects each curve in turn to write to it and leaves the last one selected.
    EXPECT_EQ(chart().currentCurve(), 1);
    form.曲线图控件1.setCurrentCurve(0);
    EXPECT_EQ(chart().curveName(), "电压");
    EXPECT_EQ(chart().curveColor(), 255U);
    form.曲线图控件1.setCurrentCurve(1);
    EXPECT_EQ(chart().curveName(), "电流");
    EXPECT_EQ(chart().curveColor(), 16711680U);
    EXPECT_EQ(curve(0), voltageBefore);
    EXPECT_EQ(chart().valueAt(0, 2), 45.0);
}

TEST_F(CurvesTest, TheRangeHandlersWriteTheScaleThenEachCurvesColourBeforeItsName) {
    std::vector<Seen> seen;
    // Each notification takes a snapshot of the chart, so one entry stands for one write as a
    // listener sees it at that moment.
    const auto watch = form.曲线图控件1.changed.subscribe([&] {
        seen.push_back(Seen{chart().currentCurve(), chart().curveName(), chart().curveColor(),
                            chart().verticalMax(), chart().verticalDivisions()});
    });
    form.单选框2.click();
    const std::vector<Seen> expected{
        {1, "电流", 16711680, 100, 10},  // verticalMax, the selection left on curve 1
        {1, "电流", 16711680, 100, 20},  // verticalDivisions
        {0, "电压", 255, 100, 20},       // curveCount, which selects curve 0
        {0, "电压", 255, 100, 20},       // currentCurve 0
        {0, "电压", 255, 100, 20},       // its colour
        {0, "电压", 255, 100, 20},       // its name
        {1, "电流", 16711680, 100, 20},  // currentCurve 1
        {1, "电流", 16711680, 100, 20},  // its colour
        {1, "电流", 16711680, 100, 20},  // its name
    };
    // Nine entries: two for the scale, one for the curve count and three for each of the two
    // curves. The first already has the maximum 100 but still 10 divisions, so a listener sees
    // that mix for one write.
    EXPECT_EQ(seen, expected);

    // From the stored names and colours, the colour is seen to land before the name.
    form.曲线图控件1.setCurrentCurve(1);
    form.曲线图控件1.setCurveName("");
    form.曲线图控件1.setCurveColor(0x000A0AC8);
    // The three writes just made were recorded too; without clearing, the indices below would be
    // off by three.
    seen.clear();
    setUpChartCurves(controls, globals);
    // The scale is not written here, so two of the nine writes fall away. Entry 4 selects curve 1
    // with its old colour and empty name, entry 5 brings the colour and entry 6 the name.
    ASSERT_EQ(seen.size(), 7U);
    EXPECT_EQ(seen[4], (Seen{1, "", 0x000A0AC8, 100, 20}));
    EXPECT_EQ(seen[5], (Seen{1, "", 16711680, 100, 20}));
    EXPECT_EQ(seen[6], (Seen{1, "电流", 16711680, 100, 20}));
}

// One click and what must hold after it: the scale's maximum and divisions, and the check state of
// both buttons.
struct PresetCase {
    const char* name;
    bool clickTheSmallRange;  // else the 0-100 V button
    int max;
    int divisions;
    int checked1;
    int checked2;
};

void PrintTo(const PresetCase& c, std::ostream* os) {
    *os << c.name;
}

class PresetTest : public ChartFixture, public ::testing::WithParamInterface<PresetCase> {};

TEST_P(PresetTest, AClickSetsTheScaleAndKeepsThePoints) {
    runTicks(5);
    // Readings other than 0, and different for each curve, make a lost or swapped curve show up in
    // the comparisons below.
    showReadings("7.5", "1.25");
    runTicks(1);
    // Period 0 stops the timer, so nothing but the click can touch the chart after the copies are
    // taken.
    form.时钟3.setPeriod(0);
    const std::vector<double> voltage = curve(0);
    const std::vector<double> current = curve(1);
    form.曲线图控件1.setCurrentCurve(1);
    // The handler has to overwrite this name. That shows it runs even in the SmallRangeAgain case,
    // where the clicked button is already checked and the scale stays the same.
    form.曲线图控件1.setCurveName("scribbled");

    (GetParam().clickTheSmallRange ? form.单选框1 : form.单选框2).click();
    EXPECT_EQ(chart().verticalMax(), GetParam().max);
    EXPECT_EQ(chart().verticalDivisions(), GetParam().divisions);
    EXPECT_EQ(form.单选框1.checked(), GetParam().checked1);
    EXPECT_EQ(form.单选框2.checked(), GetParam().checked2);
    EXPECT_EQ(chart().nameOf(1), "电流");
    EXPECT_EQ(curve(0), voltage);
    EXPECT_EQ(curve(1), current);
}

INSTANTIATE_TEST_SUITE_P(Clicks, PresetTest,
                         ::testing::Values(PresetCase{"SmallRangeAgain", true, 10, 10, 1, 0},
                                           PresetCase{"LargeRange", false, 100, 20, 0, 1}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(CurvesTest, BackAndForthAndAgainOnTheLargeRange) {
    form.单选框2.click();
    // The second click finds the button already checked; it must neither uncheck it nor alter the
    // scale.
    form.单选框2.click();
    EXPECT_EQ(chart().verticalMax(), 100);
    EXPECT_EQ(chart().verticalDivisions(), 20);
    form.单选框1.click();
    EXPECT_EQ(chart().verticalMax(), 10);
    EXPECT_EQ(chart().verticalDivisions(), 10);
    EXPECT_EQ(form.单选框2.checked(), 0);
}

TEST_F(CurvesTest, CalledByTheProgramTheHandlerMovesTheCheckItself) {
    // No click takes place here, so the buttons change only if the handler itself sets them.
    applyRange100V(controls, globals);  // as the automatic switch calls it: 单选框1 still checked
    EXPECT_EQ(form.单选框1.checked(), 0);
    EXPECT_EQ(form.单选框2.checked(), 1);
    EXPECT_EQ(chart().verticalMax(), 100);
    applyRange10V(controls, globals);
    EXPECT_EQ(form.单选框1.checked(), 1);
    EXPECT_EQ(form.单选框2.checked(), 0);
    EXPECT_EQ(chart().verticalMax(), 10);
}

}  // namespace
}  // namespace pemvora::chart
