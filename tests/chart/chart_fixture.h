#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_form.h"
#include "chart/curves.h"
#include "chart/sampling.h"
#include "platform/testing/virtual_time.h"

namespace pemvora::chart {

// The main form as loaded, with the chart's handlers bound as the program binds them and 时钟3
// driven by virtual time.
class ChartFixture : public ::testing::Test {
protected:
    ChartFixture() {
        form.单选框1.onClick = [this] { applyRange10V(controls, globals); };
        form.单选框2.onClick = [this] { applyRange100V(controls, globals); };
        form.时钟3.onTick = [this] { sampleChartTick(controls, globals); };
        time.drive(form.时钟3);
        setUpChartCurves(controls, globals);  // as the window-created handler does
    }

    // Runs `ticks` chart ticks with the port open, one second apart.
    void runTicks(int ticks) {
        form.时钟3.setPeriod(1000);
        time.advance(1000LL * ticks);
    }

    void showReadings(const std::string& volts, const std::string& amps) {
        form.电压显示框.setText(volts);
        form.电流显示框.setText(amps);
    }

    [[nodiscard]] std::vector<double> curve(int c) const {
        std::vector<double> values;
        for (int p = 0; p < chart().pointCount(); ++p) {
            values.push_back(chart().valueAt(c, p));
        }
        return values;
    }

    [[nodiscard]] const platform::LineChart& chart() const { return form.曲线图控件1; }

    app::MainForm form;
    ChartGlobals globals;
    ChartControls controls{.单选框1 = form.单选框1,
                           .单选框2 = form.单选框2,
                           .电压显示框 = form.电压显示框,
                           .电流显示框 = form.电流显示框,
                           .曲线图控件1 = form.曲线图控件1};
    testing::VirtualTime time;
};

}  // namespace pemvora::chart
