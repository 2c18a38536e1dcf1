#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/edit_box.h"
#include "platform/line_chart.h"
#include "platform/radio_box.h"

namespace pemvora::chart {

// The controls the chart subsystem reads and writes.
struct ChartControls {
    platform::RadioBox& 单选框1;    // 0-10 V preset: scale 0..10 in 10 steps, current in A
    platform::RadioBox& 单选框2;    // 0-100 V preset: scale 0..100 in 20 steps, current in A x 10
    platform::EditBox& 电压显示框;  // volts
    platform::EditBox& 电流显示框;  // amperes
    platform::LineChart& 曲线图控件1;
};

// The chart's globals. The program's tables are 1-based while the chart numbers its curves
// from 0: table index i is element [i - 1] here and chart curve i - 1, so [0] is the voltage
// curve and [1] the current curve. The curve table starts empty and is filled by
// setUpChartCurves; shiftCarry starts as two zero cells.
struct ChartGlobals {
    std::vector<std::int32_t> curveColors;  // 0x00BBGGRR; its size is the number of curves
    std::vector<std::string> curveNames;
    std::vector<float>
        curveLatest;  // newest sample per curve: volts, then amperes (x 10 at 0-100 V)
    std::array<double, 2> shiftCarry{};  // [0] is cell 1: the value just read; [1] is cell 2
};

// Replaces the curve table (red "电压", blue "电流", newest samples 0) and writes the curve
// count and each curve's colour, then name, into the chart. Point values are not touched.
void setUpChartCurves(const ChartControls& controls, ChartGlobals& globals);

// Click handler of 单选框2, also run by the automatic switch: makes sure 单选框2 is the checked
// one, then sets the scale to 0..100 in 20 steps and sets the curves up again.
void applyRange100V(const ChartControls& controls, ChartGlobals& globals);

// Click handler of 单选框1: the same for the 0..10 scale in 10 steps.
void applyRange10V(const ChartControls& controls, ChartGlobals& globals);

}  // namespace pemvora::chart
