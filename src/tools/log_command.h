#pragma once

#include <cstdio>
#include <span>
#include <string>

namespace pemvora::tools {

// `pemvora log --port N | --device PATH [--record] [--stopwatch] [--log-dir DIR] [--for S]`:
// the monitor without its window, on a Qt core event loop (no display needed). Opens port N
// (or the device PATH) as "打开串口" does, ticks the record box for --record and starts the
// elapsed-time clock for --stopwatch; reports each change of the port's state on `err`; writes
// the daily log into DIR, or the default log folder, while recording; ends on SIGINT, SIGTERM
// or SIGHUP, or after --for. Returns the process exit code: 0, 1 when the port never opened, 2
// for a usage error or a log folder that cannot be written (before the port opens). Makes its
// own QCoreApplication unless one exists.
int runLog(std::span<const std::string> args, std::FILE* out, std::FILE* err);

}  // namespace pemvora::tools
