/*
 * Converts chart values to view pixels and finds the marker under a pointer, using the same
 * pointPosition for both.
 */
#include "platform/chart_geometry.h"

#include <cmath>

namespace pemvora::platform {

ChartPoint pointPosition(const LineChart& chart, const PlotArea& plot, int curve, int point) {
    // A plot 500 px wide with 10 points has 50 px slots, so point 0 lies 25 px from the left edge.
    const double slot = (plot.right - plot.left) / chart.pointCount();
    const double value = chart.valueAt(curve, point);
    const int max = chart.verticalMax();
    const double fraction = value >= max ? 1.0 : value / max;
    return {plot.left + (point + 0.5) * slot, plot.bottom - fraction * (plot.bottom - plot.top)};
}

std::optional<MarkerHit> markerAt(const LineChart& chart, const PlotArea& plot, double x,
                                  double y) {
    // Half of 5 plus 1 gives 3.5 px each way from the centre.
    const double reach = kChartMarkerSize / 2.0 + 1.0;
    for (int curve = chart.curveCount() - 1; curve >= 0; --curve) {
        for (int point = 0; point < chart.pointCount(); ++point) {
            const ChartPoint at = pointPosition(chart, plot, curve, point);
            if (std::abs(x - at.x) <= reach && std::abs(y - at.y) <= reach) {
                return MarkerHit{curve, point};
            }
        }
    }
    return std::nullopt;
}

}  // namespace pemvora::platform
