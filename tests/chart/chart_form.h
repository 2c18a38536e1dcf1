#pragma once

#include "chart/stored_chart.h"
#include "platform/edit_box.h"
#include "platform/line_chart.h"
#include "platform/radio_box.h"
#include "platform/timer.h"

namespace pemvora::chart {

// The controls the chart's handlers work on, named and valued as the window holds them once
// loaded: the 0-10 V preset checked, readings 0, the chart timer stopped, the stored chart.
struct ChartForm {
    ChartForm() {
        rangeButtons.add(单选框1);
        rangeButtons.add(单选框2);
        loadChartSettings(曲线图控件1);
    }
    ChartForm(const ChartForm&) = delete;
    ChartForm& operator=(const ChartForm&) = delete;

    platform::RadioBox 单选框1{1};
    platform::RadioBox 单选框2{0};
    platform::RadioGroup rangeButtons;
    platform::EditBox 电压显示框{"0", platform::Typing::Accepted};
    platform::EditBox 电流显示框{"0"};
    platform::Timer 时钟3{0};
    platform::LineChart 曲线图控件1;
};

}  // namespace pemvora::chart
