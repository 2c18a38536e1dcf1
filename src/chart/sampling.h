#pragma once

#include "chart/curves.h"

namespace pemvora::chart {

// Tick handler of 时钟3 (1000 ms while the port is open): switches to the 0-100 V preset when
// the voltage under the 0-10 V preset is above 10 V, takes the newest voltage and current
// samples and scrolls them into the chart.
void sampleChartTick(const ChartControls& controls, ChartGlobals& globals);

// Moves every curve one point to the left: the newest sample enters at the last point and the
// value of point 0 is dropped. Values move at full double precision.
void scrollChartCurves(const ChartControls& controls, ChartGlobals& globals);

}  // namespace pemvora::chart
