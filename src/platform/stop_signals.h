#pragma once

#include <cstdint>
#include <functional>

namespace pemvora::platform {

// Catches SIGINT, SIGTERM and SIGHUP so that a long-running command can end cleanly: a blocking
// call returns early with EINTR and stopRequested() turns true.
void catchStopSignals();

[[nodiscard]] bool stopRequested();

// A descriptor that turns readable when a stop signal comes (the handler writes a byte into a
// pipe), so that an event loop can wait for the signal instead of polling stopRequested(); -1
// before the first catchStopSignals().
[[nodiscard]] int stopSignalDescriptor();

// Takes the stop signals on a thread of their own from here on, for an event loop that should
// not watch stopSignalDescriptor() on every wake-up: they are blocked in the calling thread and
// in every thread it starts later, and the thread, waiting in sigwait(), turns stopRequested()
// true and calls `onStop` (on that thread) at each of them. Call it before any other thread is
// started, or one of those could still take a signal. False, with nothing changed, when the
// signals cannot be blocked or the thread cannot be started; then catchStopSignals() still holds.
bool takeStopSignalsOnThread(std::function<void()> onStop);

// Forgets an earlier request, and empties the descriptor, for a command run twice in one
// process (tests).
void clearStopRequest();

// Nanoseconds on the monotonic clock.
[[nodiscard]] std::int64_t monotonicNs();

// Sleeps until `deadlineNs` on the monotonic clock; false when a stop signal cut it short.
bool sleepUntil(std::int64_t deadlineNs);

}  // namespace pemvora::platform
