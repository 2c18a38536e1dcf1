/*
 * Keeps the curve table in the globals and copies it into the chart, and switches between the two
 * voltage presets. A preset change runs through applyRange, which settles the radio pair, writes
 * the scale and then rebuilds the curve table. The rebuild also zeroes the newest samples, so a
 * caller that switches range has to store its samples afterwards.
 */
#include "chart/curves.h"

#include <cstddef>

#include "platform/color.h"

namespace pemvora::chart {
namespace {

constexpr std::array<std::int32_t, 2> kCurveColors{static_cast<std::int32_t>(platform::kRed),
                                                   static_cast<std::int32_t>(platform::kBlue)};
const std::array<const char*, 2> kCurveNames{"电压", "电流"};

}  // namespace

void setUpChartCurves(const ChartControls& controls, ChartGlobals& globals) {
    globals.curveColors.assign(kCurveColors.begin(), kCurveColors.end());
    globals.curveNames.assign(kCurveNames.begin(), kCurveNames.end());
    globals.curveLatest.assign(2, 0.0F);

    platform::LineChart& chart = controls.曲线图控件1;
    const auto curves = static_cast<int>(globals.curveColors.size());
    chart.setCurveCount(curves);
    for (int i = 1; i <= curves; ++i) {
        const auto index = static_cast<std::size_t>(i - 1);
        // Colour and name go to the selected curve, so the selection has to come first. The loop
        // leaves the last curve selected.
        chart.setCurrentCurve(i - 1);
        chart.setCurveColor(static_cast<platform::Color>(globals.curveColors[index]));
        chart.setCurveName(globals.curveNames[index]);
    }
}

namespace {

// Puts the preset of `chosen` in force: checks it (and unchecks `other`) unless it already is,
// then, with it checked, writes the scale and sets the curves up again.
void applyRange(const ChartControls& controls, ChartGlobals& globals, platform::RadioBox& chosen,
                platform::RadioBox& other, int verticalMax, int verticalDivisions) {
    // The other button is cleared before this one is set, so the two are not both checked in
    // between.
    if (chosen.checked() == 0) {
        other.setChecked(0);
        chosen.setChecked(1);
    }
    // Tested afresh instead of in an else, so a click on a preset already in force writes its
    // scale again too.
    if (chosen.checked() == 1) {
        controls.曲线图控件1.setVerticalMax(verticalMax);
        controls.曲线图控件1.setVerticalDivisions(verticalDivisions);
        setUpChartCurves(controls, globals);
    }
}

}  // namespace

void applyRange100V(const ChartControls& controls, ChartGlobals& globals) {
    applyRange(controls, globals, controls.单选框2, controls.单选框1, 100, 20);
}

void applyRange10V(const ChartControls& controls, ChartGlobals& globals) {
    applyRange(controls, globals, controls.单选框1, controls.单选框2, 10, 10);
}

}  // namespace pemvora::chart
