#include "chart/curves.h"

#include <cstddef>

namespace pemvora::chart {
namespace {

constexpr std::array<std::int32_t, 2> kCurveColors{0x000000FF, 0x00FF0000};  // red, blue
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
        chart.setCurrentCurve(i - 1);
        chart.setCurveColor(static_cast<platform::Color>(globals.curveColors[index]));
        chart.setCurveName(globals.curveNames[index]);
    }
}

void applyRange100V(const ChartControls& controls, ChartGlobals& globals) {
    if (controls.单选框2.checked() == 0) {
        controls.单选框1.setChecked(0);
        controls.单选框2.setChecked(1);
    }
    if (controls.单选框2.checked() == 1) {
        controls.曲线图控件1.setVerticalMax(100);
        controls.曲线图控件1.setVerticalDivisions(20);
        setUpChartCurves(controls, globals);
    }
}

void applyRange10V(const ChartControls& controls, ChartGlobals& globals) {
    if (controls.单选框1.checked() == 0) {
        controls.单选框2.setChecked(0);
        controls.单选框1.setChecked(1);
    }
    if (controls.单选框1.checked() == 1) {
        controls.曲线图控件1.setVerticalMax(10);
        controls.曲线图控件1.setVerticalDivisions(10);
        setUpChartCurves(controls, globals);
    }
}

}  // namespace pemvora::chart
