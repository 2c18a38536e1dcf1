#pragma once

#include <optional>

#include "platform/line_chart.h"

namespace pemvora::platform {

// Where a LineChart's points and markers lie inside its plot area, and the point tip's timing,
// the same for every view of the chart. Coordinates are the view's pixels, y growing downwards.

// A marker is a filled square of this side, centred on its point, in px.
inline constexpr int kChartMarkerSize = 5;
// The pointer resting this long on a marker shows the point's tip; it goes after the second.
inline constexpr int kChartTipDelayMs = 300;
inline constexpr int kChartTipDurationMs = 8000;
// From the pointer's hot spot down to the tip's top edge, past the arrow's picture, in px.
inline constexpr int kChartTipBelow = 20;

// The plot area: inside the scale's labels and the titles.
struct PlotArea {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

struct ChartPoint {
    double x = 0;
    double y = 0;
};

// The point in the middle of its slot (the plot's width in pointCount equal slots), at its
// value's height on the scale 0..verticalMax; a value at or above the top, or any value of a
// scale of 0, on the top edge.
ChartPoint pointPosition(const LineChart& chart, const PlotArea& plot, int curve, int point);

struct MarkerHit {
    int curve = 0;
    int point = 0;
    friend bool operator==(const MarkerHit&, const MarkerHit&) = default;
};

// The marker under (x, y): a pixel of slack around the square, the curve drawn last winning
// where markers overlap, the leftmost point within one curve.
std::optional<MarkerHit> markerAt(const LineChart& chart, const PlotArea& plot, double x, double y);

}  // namespace pemvora::platform
