/*
 * Writes the chart's initial state through its setters. Curve and point setters act on the current
 * selection, so their order matters, unlike that of the chart-wide settings.
 */
#include "chart/stored_chart.h"

namespace pemvora::chart {

void loadChartSettings(platform::LineChart& chart) {
    chart.setCurveCount(2);
    chart.setPointCount(60);
    chart.setVerticalMax(10);
    chart.setVerticalDivisions(10);
    chart.setCurrentCurve(0);
    chart.setCurveName("当前电压");
    chart.setCurveColor(0x000000FF);
    // Curve 0 is still selected here, so the 45 lands on it; after the next selection it would go
    // to curve 1.
    chart.setCurrentPoint(2);
    chart.setPointValue(45);
    chart.setCurrentCurve(1);
    chart.setCurveName("");
    chart.setCurveColor(0x000A0AC8);
    chart.setShowTitle(false);
    chart.setChartTitle("电压0-100V 电流0-10A 实时曲线图");
    chart.setShowLegend(false);
    chart.setHorizontalTitle("");
    chart.setVerticalTitle("");
    chart.setAxisColor(0);
    chart.setValueDecimals(3);
    chart.setShowPointValues(false);
    chart.setTipTemplate("${v}");
    chart.setShowBorder(false);
    chart.setBackColor(std::nullopt);
    // Leaves the selection at the first point of the first curve, not on curve 1 used above.
    chart.setCurrentCurve(0);
    chart.setCurrentPoint(0);
}

}  // namespace pemvora::chart
