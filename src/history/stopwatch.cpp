#include "history/stopwatch.h"

#include "platform/number_text.h"

namespace pemvora::history {
namespace {

constexpr int kTickMs = 1000;
constexpr double kSecondsPerHour = 3600.0;
constexpr int kMaxDay = 99;
// Thresholds are compared with this margin: x below T means x - T < -kMargin.
constexpr double kMargin = 0.0000001;

bool below(double x, double threshold) {
    return x - threshold < -kMargin;
}

// Adds one to a clock box. A box that passes `limit` is written "0" and true comes back: the
// caller carries into the next box.
bool advance(platform::EditBox& box, int limit) {
    const std::int64_t value = std::int64_t{platform::textToInt(box.text())} + 1;
    box.setText(platform::intToText(value));
    if (value <= limit) {
        return false;
    }
    box.setText("0");
    return true;
}

}  // namespace

std::string totalText(double hours) {
    if (below(hours, 10)) {
        return platform::fixedDecimals(hours, 4);
    }
    if (below(hours, 100)) {
        return platform::fixedDecimals(hours, 3);
    }
    if (below(hours, 1000)) {
        return platform::fixedDecimals(hours, 2);
    }
    if (below(hours, 10000)) {
        return platform::fixedDecimals(hours, 1);
    }
    return platform::fixedDecimals(hours, 0);
}

void toggleStopwatch(const StopwatchControls& controls, HistoryGlobals& globals) {
    if (globals.stopwatchRunning == 0) {
        globals.stopwatchRunning = 1;
        controls.时钟1.setPeriod(kTickMs);
        controls.按钮2.setCaption("停止计时");
    } else {
        globals.stopwatchRunning = 0;
        controls.时钟1.setPeriod(0);
        controls.按钮2.setCaption("开始计时");
    }
}

void stopwatchTick(const StopwatchControls& controls, HistoryGlobals& globals) {
    if (advance(controls.秒数, 59) && advance(controls.分钟, 59) && advance(controls.小时, 23)) {
        advance(controls.天数, kMaxDay);
    }

    const double volts = platform::textToNumber(controls.电压显示框.text());
    const double amps = platform::textToNumber(controls.电流显示框.text());
    globals.wattSecondsTotal += volts * amps;
    controls.瓦时显示框.setText(totalText(globals.wattSecondsTotal / kSecondsPerHour));
    globals.ampSecondsTotal += amps;
    controls.安时显示框.setText(totalText(globals.ampSecondsTotal / kSecondsPerHour));
}

}  // namespace pemvora::history
