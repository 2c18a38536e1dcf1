#pragma once

#include <cstdint>
#include <functional>

#include "platform/notifier.h"

namespace pemvora::platform {

// A periodic tick source. The control keeps the period and its write rule; a driver (a QTimer,
// a Win32 timer, or virtual time in tests) watches `restarted` and calls tick() once per period.
//
// A tick that would change nothing may be left out: while `idle` says so, the driver skips the
// ticks that fall due, and a driver that can sleeps through them instead of waking. Whoever
// sets `idle` calls wake() whenever something `idle` reads may have changed; the ticks then come
// again at the timer's own phase, whole periods after its start, as if none had been left out.
class Timer {
public:
    explicit Timer(int periodMs = 0) : period_(periodMs < 0 ? 0 : periodMs) {}
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Milliseconds between ticks; 0 when stopped.
    [[nodiscard]] int period() const { return period_; }

    // A negative value is stored as 0. Writing the period the timer already has changes nothing,
    // so a running interval is not delayed; any other value stops the timer and, when above 0,
    // starts it again so that the next tick comes one full period after this write.
    void setPeriod(int periodMs) {
        const int value = periodMs < 0 ? 0 : periodMs;
        if (value == period_) {
            return;
        }
        period_ = value;
        ++generation_;
        restarted.notify();
    }

    // Counts restarts, so a driver can tell that a tick's handler restarted its own timer.
    [[nodiscard]] std::uint64_t generation() const { return generation_; }

    // Called by the driver when a period has passed.
    void tick() const {
        if (onTick) {
            onTick();
        }
    }

    // True when a tick now would change nothing. Unset: every tick runs.
    [[nodiscard]] bool isIdle() const { return idle && idle(); }

    // What `idle` reads may have changed: a driver that sleeps through idle ticks looks again.
    void wake() const { woken.notify(); }

    std::function<void()> onTick;
    std::function<bool()> idle;
    Notifier restarted;
    Notifier woken;

private:
    int period_;
    std::uint64_t generation_ = 0;
};

// Keeps one Timer ticking by its period on an event loop while it lives: a QTimer, a Win32
// timer. Destroying it stops the ticks.
class TimerDriver {
public:
    TimerDriver() = default;
    TimerDriver(const TimerDriver&) = delete;
    TimerDriver& operator=(const TimerDriver&) = delete;
    virtual ~TimerDriver() = default;
};

}  // namespace pemvora::platform
