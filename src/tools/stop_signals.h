#pragma once

#include <cstdint>

namespace pemvora::tools {

// Catches SIGINT, SIGTERM and SIGHUP so that a long-running command can end cleanly: a blocking
// call returns early with EINTR and stopRequested() turns true.
void catchStopSignals();

[[nodiscard]] bool stopRequested();

// A descriptor that turns readable when a stop signal comes (the handler writes a byte into a
// pipe), so that an event loop can wait for the signal instead of polling stopRequested(); -1
// before the first catchStopSignals().
[[nodiscard]] int stopSignalDescriptor();

// Forgets an earlier request, and empties the descriptor, for a command run twice in one
// process (tests).
void clearStopRequest();

// Nanoseconds on the monotonic clock.
[[nodiscard]] std::int64_t monotonicNs();

// Sleeps until `deadlineNs` on the monotonic clock; false when a stop signal cut it short.
bool sleepUntil(std::int64_t deadlineNs);

}  // namespace pemvora::tools
