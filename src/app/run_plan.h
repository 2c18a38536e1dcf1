#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/publishing_setup.h"
#include "app/window_settings.h"
#include "history/alarm_rules.h"
#include "history/reading_condition.h"

namespace pemvora::app {

// What one run of the monitor does, free of any toolkit: where the daily log goes, which line
// is read and how a lost one is treated, what starts by itself, and where the readings are
// published. Built from `pemvora log`'s command line or from the window's settings file;
// MonitorRun carries it out on any binding.
struct RunPlan {
    // The daily log's folder, absolute and ready (platform::prepareLogDirectory); empty: the
    // binding's default folder.
    std::string logDirectory;
    // The device opened whatever port number is chosen (a /dev/serial/by-id/… name, say);
    // empty: port numbers resolve as usual.
    std::string device;
    // The port number (1 to 20) picked in the list and opened at start-up, as 打开串口 would;
    // nullopt: the user opens a port by hand.
    std::optional<int> openPort;
    // A failed open or a lost port is tried again every 2 s.
    bool reconnect = false;
    // The record box ticked at start-up: one log line a second.
    bool record = false;
    // The elapsed-time clock started at start-up.
    bool stopwatch = false;
    // The elapsed-time clock and the totals carried on from the end of today's daily log, for a
    // test cut off in its middle (see recording::readTodaysLog).
    bool resume = false;
    // The test conditions: the clock started the first time `startWhen` holds, and stopped
    // once `stopWhen` has held; nullopt: by hand, or by `stopwatch`.
    std::optional<history::ReadingCondition> startWhen;
    std::optional<history::ReadingCondition> stopWhen;
    // The alarms watched on the readings, in the order given; none: no alarm work at all.
    std::vector<history::AlarmRule> alarms;
    // Where the readings are published; nullopt: nowhere.
    std::optional<PublishingSetup> publishing;
    // Why publishing that was asked for cannot start (a setting that does not parse), for the
    // publishing status; empty when nothing stands in the way.
    std::string publishingProblem;
};

// The window's run from the user's settings file: reconnect when [port] says reconnect=true,
// the clock carried on when [test] says resume=true, publishing when an [mqtt] section is given. A
// section that does not parse is left out with one line in `warnings` (and the [mqtt] section's
// problem in publishingProblem); the other still applies. `environmentPassword` is the value of
// kPasswordVariable, nullptr when unset; `hostName` this machine's, for the default id.
RunPlan windowRunPlan(const WindowSettings& settings, const char* environmentPassword,
                      const std::string& hostName, std::vector<std::string>& warnings);

}  // namespace pemvora::app
