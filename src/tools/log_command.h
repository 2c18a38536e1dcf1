#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "app/run_plan.h"

namespace pemvora::tools {

// `pemvora log --port N | --device PATH [--record] [--stopwatch] [--reconnect] [--log-dir DIR]
// [--summary FILE] [--for S]`: the monitor without its window, on this system's event loop
// (LogHost: no display needed). Opens port N (or the device PATH) as "打开串口" does, and with
// --reconnect again every 2 s after a failed open or a loss; ticks the record box for --record and
// starts the elapsed-time clock for --stopwatch; reports each change of the port's state on `err`;
// writes the daily log into DIR, or the default log folder, while recording, and reports on
// `err` when its lines start being lost (with the reason) and when one is written again; ends
// on SIGINT, SIGTERM or SIGHUP, or after --for, with a summary of the run on `err` (and as JSON
// in FILE). Returns the process exit code: 0; 1 when the port never opened, a line of the log
// was lost or the summary could not be written; 2 for a usage error or a log folder or summary
// file that cannot be written (before the port opens), or an MQTT option of a build that
// cannot publish. On Linux it makes its own QCoreApplication unless one exists.
// With --settings FILE, the run starts from the plan the window would make of FILE, the
// command line's options added to it, and FILE's problems said on `err` (pemvora log: FILE:3:
// ...); a FILE that cannot be read at all is refused with 2.
int runLog(std::span<const std::string> args, std::FILE* out, std::FILE* err);

// The plan runLog would run for `args`, read as runLog reads it (the settings file read and
// its problems said, the log folder and summary file made ready), the port left closed; nullopt
// when it would not run, with its exit code in `status` and what it says on `out` and `err`.
std::optional<app::RunPlan> logRunPlan(std::span<const std::string> args, std::FILE* out,
                                       std::FILE* err, int& status);

}  // namespace pemvora::tools
