#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "recording/calendar.h"

// Where a recording cut off in its middle (a power cut on the third day of a discharge, a kill)
// left its elapsed-time clock and its totals, read back from its daily logs, so that a new run
// can carry them on.
namespace pemvora::recording {

// The clock and the totals at the end of the run that ends the daily logs.
struct ResumePoint {
    // Seconds the elapsed-time clock had counted, at most kLongestClock.
    std::int64_t seconds = 0;
    // The Wh and Ah of the last whole data line, as written ("12.3", "1.2340").
    std::string wattHours;
    std::string ampHours;
};

// What today's daily log says of the run that ends it.
struct TodaysLog {
    std::string name;  // "QUMA2024315.csv"
    bool exists = false;
    // nullopt when the log has no totals to carry on: no whole data line, or a last one with
    // 0 Wh and 0 Ah.
    std::optional<ResumePoint> point;
};

// The clock's limit: 99 days 23:59:59, after which it starts again at zero.
inline constexpr std::int64_t kLongestClock = 100LL * 86'400 - 1;

// Reads the run that ends the daily log of `today` out of its data lines, and out of the logs of
// the days before while the run reaches back to the first line of a day's log. `logOfDay` gives
// the bytes of a day's log, nullopt when it has none.
//
// The log holds the time of day and the totals of each second, not the clock: the run is the
// lines after the last one with 0 Wh and 0 Ah (the clock not yet started, or started afresh)
// or whose totals went down (a new run that started at 0 and has run a second or more), each
// line a second of the clock. Lines at the end on which the Wh and Ah stand still for longer
// than they ever did between two changes before count as the clock stopped (a test that ended,
// logging on), and are left out; a clock that ran on without a current, and seconds whose lines
// were lost, make the clock read back short of the one on screen. A damaged line (a power cut can
// cut the last one short) is passed over: the last whole line gives the totals.
TodaysLog readTodaysLog(const Date& today,
                        const std::function<std::optional<std::string>(const Date&)>& logOfDay);

// The clock as people read it: "2 d 03:04:05", "00:00:09".
std::string clockText(std::int64_t seconds);

// The line that says what today's log offers at the start of a run: "today's log
// QUMA2024315.csv ends with a clock at 2 d 03:04:05, 12.3 Wh, 1.2 Ah; --resume carries them on",
// and with `resumed` "carrying on today's log QUMA2024315.csv: the clock from 2 d 03:04:05,
// 12.3 Wh, 1.2 Ah". Asked to resume with nothing to carry on, why it starts from 0; empty when
// there is nothing to say.
std::string resumeNotice(const TodaysLog& log, bool resume);

}  // namespace pemvora::recording
