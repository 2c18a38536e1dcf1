#pragma once

#include <cstdint>
#include <string>

#include "platform/button.h"
#include "platform/edit_box.h"
#include "platform/timer.h"

namespace pemvora::history {

// The controls the stopwatch reads and writes.
struct StopwatchControls {
    platform::Button& 按钮2;  // start/stop
    platform::Timer& 时钟1;   // one tick a second while running
    // The elapsed-time clock; its texts are its whole state.
    platform::EditBox& 天数;
    platform::EditBox& 小时;
    platform::EditBox& 分钟;
    platform::EditBox& 秒数;
    const platform::EditBox& 电压显示框;  // volts
    const platform::EditBox& 电流显示框;  // amperes
    platform::EditBox& 瓦时显示框;        // watt-hours
    platform::EditBox& 安时显示框;        // ampere-hours
};

// The measurement history's globals. The totals are double precision: in single precision a
// total stops growing at 16777216 watt-seconds for any addition of 1 or less, and drifts long
// before that.
struct HistoryGlobals {
    // 1 while the stopwatch runs, else 0: an integer flag, as the form's own flags are.
    std::int32_t stopwatchRunning = 0;
    double wattSecondsTotal = 0.0;  // sum of volts × amperes, one addition per tick
    double ampSecondsTotal = 0.0;   // sum of amperes, one addition per tick
};

// Click of 按钮2: starts the stopwatch (时钟1 at 1000 ms, caption "停止计时") or stops it
// (时钟1 at 0, caption "开始计时"). The clock and the totals are kept, so a restart goes on.
// The form's stored caption is "开始记时" ("record time", 记 as in 记录): the window shows it
// until the first click, and after a stop it reads "开始计时" ("start timing"), as the program
// has always written it. Both are kept as they are, so the window looks as it always did.
void toggleStopwatch(const StopwatchControls& controls, HistoryGlobals& globals);

// Tick of 时钟1, which counts as exactly one second: advances the clock 秒数 → 分钟 → 小时 →
// 天数 (days 0..99, then back to all zeros), adds the readings on screen into the totals and
// shows them in Wh and Ah. A box text that is not a number counts as 0, and so does a product
// of 100000 W or more (the power box shows "-OVLD-") for the energy total; the charge total
// takes the current all the same.
void stopwatchTick(const StopwatchControls& controls, HistoryGlobals& globals);

// Sets the clock to `seconds` (at most 99 days 23:59:59) and the totals to the Wh and Ah of
// `wattHours` and `ampHours`, texts as the boxes show them, which the boxes then show: a run cut
// off in its middle carried on. The stopwatch's running or not is left as it is.
void carryStopwatch(const StopwatchControls& controls, HistoryGlobals& globals,
                    std::int64_t seconds, const std::string& wattHours,
                    const std::string& ampHours);

// A total in hours as the Wh and Ah boxes show it: 4 decimals below 10, 3 below 100, 2 below
// 1000, 1 below 10000 and whole numbers from there on. A value short of a threshold by no more
// than 1e-7 counts as having reached it.
std::string totalText(double hours);

}  // namespace pemvora::history
