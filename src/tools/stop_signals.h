#pragma once

#include <cstdint>

namespace pemvora::tools {

// Catches SIGINT, SIGTERM and SIGHUP so that a long-running command can end cleanly: a blocking
// call returns early with EINTR and stopRequested() turns true.
void catchStopSignals();

[[nodiscard]] bool stopRequested();

// Forgets an earlier request, for a command run twice in one process (tests).
void clearStopRequest();

// Nanoseconds on the monotonic clock.
[[nodiscard]] std::int64_t monotonicNs();

// Sleeps until `deadlineNs` on the monotonic clock; false when a stop signal cut it short.
bool sleepUntil(std::int64_t deadlineNs);

}  // namespace pemvora::tools
