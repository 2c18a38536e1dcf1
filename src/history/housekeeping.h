#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "history/log_status.h"
#include "platform/check_box.h"
#include "platform/clock.h"
#include "platform/edit_box.h"
#include "platform/files.h"

namespace pemvora::history {

// The controls the housekeeping tick reads and writes.
struct HousekeepingControls {
    const platform::EditBox&
        串口数据更新时间;  // data stamp: minute * 60 + second of the last good frame
    // The live readings, which the watchdog clears to "0".
    platform::EditBox& 电压显示框;
    platform::EditBox& 电流显示框;
    platform::EditBox& 功率显示框;
    platform::EditBox& 电阻显示框;
    // The totals, logged but never cleared.
    const platform::EditBox& 瓦时显示框;
    const platform::EditBox& 安时显示框;
    const platform::CheckBox& 记录数据选择框;  // 1: one log line per tick
};

// The watchdog's verdict, for those that follow it (the broker's availability).
struct WatchdogGlobals {
    // True while the readings on screen come from the meter: a frame decoded within the last
    // 2 seconds (readingsFresh), and since the readings last went stale or the port last closed.
    bool readingsFresh = false;
    // The data stamp the readings went stale with. The stamp holds minute and second only, so
    // an hour of silence would make it look fresh again for the watchdog's seconds; only a new
    // stamp, a decoded frame, is.
    std::optional<std::string> staleStamp;
};

// The first line of every daily log, as UTF-8; the file holds it in GBK (67 bytes).
inline constexpr const char* kLogHeader =
    "时间(H:M:S),电压(V),,电流(A),,功率(W),,电阻(R),,瓦时(Wh),,安时(Ah),";

// "QUMA" + year + month + day + ".csv", without zero padding: QUMA2024315.csv for 15 March 2024.
// 15 January and 5 November share QUMA2024115.csv; existing files and users' scripts rely on
// the name as it is.
std::string dailyLogName(const platform::LocalTime& date);

// The daily log of the current local date, in the log folder.
std::string dailyLogPath(const platform::Clock& clock, const platform::Files& files);

// True while the readings on screen are fresh: the data stamp (minute * 60 + second of the last
// byte; empty counts as 0) is at most 2 seconds behind `now`, taken modulo 3600 so that it also
// works across the top of an hour. The watchdog clears the readings once they are not.
bool readingsFresh(std::string_view dataStamp, const platform::LocalTime& now);

// The port closed or was lost: the readings from before say nothing of the port opened again,
// so the verdict is stale until the next frame.
void forgetReadings(const platform::EditBox& dataStamp, WatchdogGlobals& watchdog);

// Tick of 时钟2, once a second for the life of the window.
//
// Watchdog: when the readings are no longer fresh (see readingsFresh), the four live readings
// become "0"; its verdict goes into `watchdog`.
//
// Log, while the record box is ticked: appends one data line (time of day, the six boxes with
// their units) in GBK with CR LF to the daily log. The tick that finds no file creates it and
// writes the header only; an existing file that is empty gets the header before its first data
// line. A file that cannot be created, opened or written loses that tick's line, and nothing
// that stands in it changes (but for the torn part of a line that an append-only file keeps);
// the next tick tries again. The file is open only within the tick.
// Each tick tells `status` whether its line was written or lost, and why.
void housekeepingTick(const HousekeepingControls& controls, WatchdogGlobals& watchdog,
                      const platform::Clock& clock, platform::Files& files, LogStatus& status);

}  // namespace pemvora::history
