#include "chart/sampling.h"

#include <cstddef>

#include "platform/decimal_ladder.h"
#include "platform/number_text.h"

namespace pemvora::chart {
namespace {

// A reading counts as above the 10 V of the small preset only past the threshold margin, so
// that a text of exactly "10" does not switch.
constexpr double kSmallRangeTop = 10.0;  // volts
constexpr double kCurrentScale = 10.0;   // 0..10 A drawn on the 0..100 scale

}  // namespace

void sampleChartTick(const ChartControls& controls, ChartGlobals& globals) {
    if (controls.单选框1.checked() == 1) {
        const float v = platform::textToFloat(controls.电压显示框.text());
        if (platform::isAbove(static_cast<double>(v), kSmallRangeTop)) {
            applyRange100V(controls, globals);
        }
    }
    // The window fills the table before any tick; should a tick come first, it still stays
    // inside its array.
    if (globals.curveLatest.size() < 2) {
        globals.curveLatest.resize(2, 0.0F);
    }
    globals.curveLatest[0] = platform::textToFloat(controls.电压显示框.text());
    if (controls.单选框2.checked() == 1) {
        const float c = platform::textToFloat(controls.电流显示框.text());
        globals.curveLatest[1] = static_cast<float>(static_cast<double>(c) * kCurrentScale);
    } else {
        globals.curveLatest[1] = platform::textToFloat(controls.电流显示框.text());
    }
    scrollChartCurves(controls, globals);
}

void scrollChartCurves(const ChartControls& controls, ChartGlobals& globals) {
    platform::LineChart& chart = controls.曲线图控件1;
    const auto curves = static_cast<int>(globals.curveColors.size());
    for (int i = 1; i <= curves; ++i) {
        const auto index = static_cast<std::size_t>(i - 1);
        const double latest = index < globals.curveLatest.size() ? globals.curveLatest[index] : 0.0;
        chart.setCurrentCurve(i - 1);
        const int n = chart.pointCount();
        for (int j = 1; j <= n; ++j) {
            chart.setCurrentPoint(chart.pointCount() - j);
            globals.shiftCarry[0] = chart.pointValue();
            if (j == 1) {
                chart.setPointValue(latest);
            } else {
                chart.setPointValue(globals.shiftCarry[1]);
            }
            globals.shiftCarry[1] = globals.shiftCarry[0];
        }
    }
}

}  // namespace pemvora::chart
