#pragma once

#include "platform/line_chart.h"

namespace pemvora::chart {

// The chart's stored settings: 2 curves of 60 zero points but 45 at point 2 of curve 0 (a spike
// left from design time), scale 0..10 in 10 steps, values printed with 3 decimals, no title,
// legend or border, button-face background. Names and colours are replaced at start.
void loadChartSettings(platform::LineChart& chart);

}  // namespace pemvora::chart
