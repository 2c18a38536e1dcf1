#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <vector>

#include "platform/notifier.h"
#include "platform/testing/fake_clock.h"
#include "platform/timer.h"

namespace pemvora::testing {

// An event loop on virtual time, in milliseconds. It drives Timer controls by their period rule
// and runs posted actions (such as a fake device's bytes), one at a time in time order, ties in
// the order they were scheduled; its clock shows the start time plus the virtual time passed.
// Like the Qt driver, it sleeps through the ticks of an idle timer: a timer idle after its tick,
// or at a tick's due time, gets no further tick until it is woken while no longer idle, and
// then ticks again at its old phase, the first due time after the wake.
class VirtualTime {
public:
    explicit VirtualTime(const platform::LocalTime& start = {2024, 3, 15, 14, 30, 0});
    VirtualTime(const VirtualTime&) = delete;
    VirtualTime& operator=(const VirtualTime&) = delete;

    [[nodiscard]] const FakeClock& clock() const { return clock_; }
    [[nodiscard]] std::int64_t nowMs() const { return nowMs_; }

    // Ticks `timer` once per period from now on, as a QTimer would. The timer must outlive this.
    void drive(platform::Timer& timer);
    // The same, until the returned driver is destroyed, as a binding's driver would; the driver
    // must go before this.
    std::unique_ptr<platform::TimerDriver> driver(platform::Timer& timer);

    // Runs `action` `delayMs` from now.
    void post(std::int64_t delayMs, std::function<void()> action);

    // Moves time forward by `ms`, running everything that falls due up to and including then.
    void advance(std::int64_t ms);

private:
    struct Entry {
        std::int64_t due;
        std::uint64_t order;
        std::size_t timer;  // index into timers_, or kNoTimer for a posted action
        std::uint64_t generation;
        std::function<void()> action;
    };
    struct Later {
        bool operator()(const Entry& a, const Entry& b) const {
            return a.due != b.due ? a.due > b.due : a.order > b.order;
        }
    };
    struct Driven {
        platform::Timer* timer;  // nullptr once its driver is gone
        platform::Notifier::Subscription subscription;
        platform::Notifier::Subscription woken;
        bool asleep = false;
        std::int64_t nextDue = 0;  // while asleep: the first tick left out
    };
    static constexpr std::size_t kNoTimer = static_cast<std::size_t>(-1);

    class Driver;

    void arm(std::size_t index);
    // Schedules the timer's next tick at `due`, or sleeps through it while the timer is idle.
    void rearm(std::size_t index, std::int64_t due, std::uint64_t generation);
    void wake(std::size_t index);
    void moveTo(std::int64_t ms);

    FakeClock clock_;
    std::int64_t nowMs_ = 0;
    std::uint64_t nextOrder_ = 0;
    bool tickRunning_ = false;
    std::vector<std::unique_ptr<Driven>> timers_;
    std::priority_queue<Entry, std::vector<Entry>, Later> queue_;
};

}  // namespace pemvora::testing
