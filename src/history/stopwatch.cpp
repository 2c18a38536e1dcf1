#include "history/stopwatch.h"

#include <algorithm>
#include <cmath>

#include "platform/decimal_ladder.h"
#include "platform/number_text.h"
#include "platform/readings.h"

namespace pemvora::history {
namespace {

// A reading typed into the voltage box can be "1e400": an infinite or undefined product would
// stay in the total for the rest of the run, so it adds nothing, like a text that is no number.
double finiteOrZero(double x) {
    return std::isfinite(x) ? x : 0.0;
}

constexpr int kTickMs = 1000;
constexpr double kSecondsPerHour = 3600.0;
constexpr int kMaxDay = 99;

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
    return platform::ladderText(hours);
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

    // The readings as the meter resolves them, in single precision; the sums in double.
    const double volts = platform::textToFloat(controls.电压显示框.text());
    const double amps = platform::textToFloat(controls.电流显示框.text());
    // A typed "1e38" times a real current is finite, yet would swamp the energy total for the
    // rest of the run: a tick whose power box shows "-OVLD-" adds nothing. That is decided on
    // the box's own single-precision product, which a double product just under 100 kW can
    // round up to 100000.
    if (!platform::overloadsPowerBox(
            platform::boxWatts(controls.电压显示框.text(), controls.电流显示框.text()))) {
        globals.wattSecondsTotal += finiteOrZero(volts * amps);
    }
    controls.瓦时显示框.setText(totalText(globals.wattSecondsTotal / kSecondsPerHour));
    globals.ampSecondsTotal += finiteOrZero(amps);
    controls.安时显示框.setText(totalText(globals.ampSecondsTotal / kSecondsPerHour));
}

void carryStopwatch(const StopwatchControls& controls, HistoryGlobals& globals,
                    std::int64_t seconds, const std::string& wattHours,
                    const std::string& ampHours) {
    constexpr std::int64_t kLongest = std::int64_t{kMaxDay + 1} * 86'400 - 1;
    const std::int64_t clock = std::clamp<std::int64_t>(seconds, 0, kLongest);
    controls.天数.setText(platform::intToText(clock / 86'400));
    controls.小时.setText(platform::intToText(clock / 3600 % 24));
    controls.分钟.setText(platform::intToText(clock / 60 % 60));
    controls.秒数.setText(platform::intToText(clock % 60));
    globals.wattSecondsTotal = finiteOrZero(platform::textToNumber(wattHours)) * kSecondsPerHour;
    globals.ampSecondsTotal = finiteOrZero(platform::textToNumber(ampHours)) * kSecondsPerHour;
    controls.瓦时显示框.setText(wattHours);
    controls.安时显示框.setText(ampHours);
}

}  // namespace pemvora::history
