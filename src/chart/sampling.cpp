#include "chart/sampling.h"

#include <array>
#include <cstddef>

#include "platform/decimal_ladder.h"
#include "platform/number_text.h"

namespace pemvora::chart {
namespace {

// A reading counts as above the 10 V of the small preset only past the threshold margin, so
// that a text of exactly "10" does not switch.
constexpr double kSmallRangeTop = 10.0;  // volts
constexpr double kCurrentScale = 10.0;   // 0..10 A drawn on the 0..100 scale

bool switchesToLargeRange(const ChartControls& controls) {
    if (controls.单选框1.checked() != 1) {
        return false;
    }
    const float v = platform::textToFloat(controls.电压显示框.textView());
    return platform::isAbove(static_cast<double>(v), kSmallRangeTop);
}

// The newest samples as the boxes show them under the preset in force: volts, then amperes
// (x 10 under the 0-100 V preset).
std::array<float, 2> newestSamples(const ChartControls& controls) {
    const float v = platform::textToFloat(controls.电压显示框.textView());
    const float c = platform::textToFloat(controls.电流显示框.textView());
    if (controls.单选框2.checked() == 1) {
        return {v, static_cast<float>(static_cast<double>(c) * kCurrentScale)};
    }
    return {v, c};
}

}  // namespace

void sampleChartTick(const ChartControls& controls, ChartGlobals& globals) {
    if (switchesToLargeRange(controls)) {
        applyRange100V(controls, globals);
    }
    // The window fills the table before any tick; should a tick come first, it still stays
    // inside its array.
    if (globals.curveLatest.size() < 2) {
        globals.curveLatest.resize(2, 0.0F);
    }
    const std::array<float, 2> samples = newestSamples(controls);
    globals.curveLatest[0] = samples[0];
    globals.curveLatest[1] = samples[1];
    scrollChartCurves(controls, globals);
}

bool sampleChartTickIsIdle(const ChartControls& controls, const ChartGlobals& globals) {
    if (switchesToLargeRange(controls) || globals.curveLatest.size() < 2) {
        return false;
    }
    const std::array<float, 2> samples = newestSamples(controls);
    if (globals.curveLatest[0] != samples[0] || globals.curveLatest[1] != samples[1]) {
        return false;
    }
    const platform::LineChart& chart = controls.曲线图控件1;
    const auto curves = static_cast<int>(globals.curveColors.size());
    // The scroll ends with the selection on point 0 of the last curve.
    if (curves < 1 || curves > chart.curveCount() || chart.currentCurve() != curves - 1 ||
        chart.currentPoint() != 0) {
        return false;
    }
    // The scroll writes every point with its right neighbour's value and the last point with
    // the newest sample: nothing changes when every point already holds that sample.
    for (int curve = 0; curve < curves; ++curve) {
        const auto index = static_cast<std::size_t>(curve);
        const double latest = index < globals.curveLatest.size() ? globals.curveLatest[index] : 0.0;
        const double stored = platform::LineChart::storedValue(latest);
        for (int point = 0; point < chart.pointCount(); ++point) {
            if (!(chart.valueAt(curve, point) == stored)) {
                return false;
            }
        }
    }
    return true;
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
