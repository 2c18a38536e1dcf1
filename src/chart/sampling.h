#pragma once

#include "chart/curves.h"

namespace pemvora::chart {

// Tick handler of 时钟3 (1000 ms while the port is open): switches to the 0-100 V preset when
// the voltage under the 0-10 V preset is above 10 V, takes the newest voltage and current
// samples and scrolls them into the chart.
void sampleChartTick(const ChartControls& controls, ChartGlobals& globals);

// True when sampleChartTick would change nothing now: no switch of preset, the newest samples
// the same as the last ones, and every point of every curve holding its curve's sample, as a
// chart flat at the meter's last readings does (all zeros, once a silent meter's readings went
// to 0 and scrolled out). It reads only the controls and globals the tick reads; shiftCarry,
// which the tick writes before it reads, does not count.
bool sampleChartTickIsIdle(const ChartControls& controls, const ChartGlobals& globals);

// Moves every curve one point to the left: the newest sample enters at the last point and the
// value of point 0 is dropped. Values move at full double precision.
void scrollChartCurves(const ChartControls& controls, ChartGlobals& globals);

}  // namespace pemvora::chart
