#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/monitor.h"
#include "history/alarm_rules.h"
#include "history/clock_conditions.h"
#include "meter/frame_tally.h"
#include "meter/port_reconnect.h"

namespace pemvora::app {

// What one alarm rule did in the run, under its name.
struct AlarmSummary {
    std::string name;
    std::string rule;  // the rule's text after its name: "V>14.6 for 2s clear V<14.4"
    history::AlarmRecord record;
};

// What a headless run did, for its closing report: how long it ran, the daily log's lines, the
// meter's frames, the port's losses and reopens, the range of the readings and the totals.
struct RunSummary {
    double seconds = 0.0;  // from the start of the run to its end, on the wall clock
    std::int64_t linesWritten = 0;
    std::int64_t linesLost = 0;
    meter::FrameTally frames;
    meter::PortTally port;
    std::int64_t portSilences =
        0;                  // times the open port went meter::kSilentSeconds without a frame
    std::string wattHours;  // as 瓦时显示框 shows it at the end
    std::string ampHours;   // as 安时显示框 shows it
    std::string endedBy;    // what ended the run: "--stop-when", "--for", "a signal", ...
    history::ClockRecord clock;
    std::vector<AlarmSummary> alarms;  // one for each rule, in the order given
};

// The summary of `monitor` after a run of `seconds` that `endedBy` ended.
RunSummary summarizeRun(const Monitor& monitor, double seconds, const std::string& endedBy);

// What each rule of `alarms` did so far, in their order.
std::vector<AlarmSummary> alarmSummaries(const history::Alarms& alarms);

// The summary as lines for people, without line ends: "ran 16.0 s", "log lines: 14 written,
// 0 lost", "frames: 250 decoded, 2 dropped as noise", "port: lost 1, reopened 1", "port silent:
// 1 time" (open 10 s or more without a frame), "voltage: min
// 12.345, mean 12.345, max 12.345 V", "current: ...", "totals: 0.0520 Wh, 0.0042 Ah", "ended by
// --for", then the clock's: "clock: started 2024-03-15 14:30:05 (0 s into the run), stopped
// 2024-03-15 14:35:10 (305 s into the run) by V<3.0 for 5s" and "at the stop: 0.0520 Wh,
// 0.0042 Ah; while the clock ran: min 2.95 V, max 0.5 A", or "clock: never started". Without
// a decoded frame the voltage and current lines say "no frame decoded". Then one line for
// each alarm rule: "alarm overcharge (V>14.6 for 2s): raised 2 times, first 2027-01-03
// 14:30:05, last 2027-01-03 15:02:11, longest 3 min 2 s, still raised at the end", or "alarm
// overcharge (V>14.6 for 2s): never raised".
std::vector<std::string> summaryLines(const RunSummary& summary);

// The same as one JSON object on one line, numbers as numbers; the voltage and current ranges
// are null without a decoded frame, the clock's record without a start, and each of its figures
// that is not known. "alarms" is an object by rule name, empty without rules: {"overcharge":
// {"rule":"V>14.6 for 2s","raises":2,"first_raise":"2027-01-03 14:30:05","last_raise":...,
// "longest_seconds":182,"raised_at_end":true}}, the times null for a rule never raised.
std::string summaryJson(const RunSummary& summary);

}  // namespace pemvora::app
