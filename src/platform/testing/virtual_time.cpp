/*
 * Runs timer ticks and posted actions from one queue, ordered by due time and then by scheduling
 * order. Advancing takes entries out one at a time, moves the clock to each one's due time and
 * runs it; a tick then queues its successor unless the timer is idle. Outdated entries are not
 * searched for in the queue: a changed generation or a cleared timer pointer marks them, and they
 * are skipped when their turn comes.
 */
#include "platform/testing/virtual_time.h"

#include <utility>

namespace pemvora::testing {

VirtualTime::VirtualTime(const platform::LocalTime& start) : clock_(start) {}

void VirtualTime::drive(platform::Timer& timer) {
    // The slot this timer is about to get. Slots are never erased, so the index stays valid in the
    // callbacks and in queued entries.
    const std::size_t index = timers_.size();
    auto driven = std::make_unique<Driven>();
    driven->timer = &timer;
    driven->subscription = timer.restarted.subscribe([this, index] { arm(index); });
    driven->woken = timer.woken.subscribe([this, index] { wake(index); });
    timers_.push_back(std::move(driven));
    arm(index);
}

class VirtualTime::Driver final : public platform::TimerDriver {
public:
    explicit Driver(Driven& driven) : driven_(driven) {}
    ~Driver() override {
        // Unsubscribing before the pointer is cleared keeps arm and wake from meeting a null
        // timer. The slot itself stays, as queued entries may still name it.
        driven_.subscription.reset();
        driven_.woken.reset();
        driven_.timer = nullptr;
    }

private:
    Driven& driven_;
};

std::unique_ptr<platform::TimerDriver> VirtualTime::driver(platform::Timer& timer) {
    drive(timer);
    return std::make_unique<Driver>(*timers_.back());
}

void VirtualTime::arm(std::size_t index) {
    const platform::Timer& timer = *timers_[index]->timer;
    timers_[index]->asleep = false;
    if (timer.period() > 0) {
        queue_.push(Entry{nowMs_ + timer.period(), nextOrder_++, index, timer.generation(), {}});
    }
}

void VirtualTime::rearm(std::size_t index, std::int64_t due, std::uint64_t generation) {
    Driven& driven = *timers_[index];
    if (driven.timer->isIdle()) {
        // Nothing is queued while asleep; nextDue keeps the phase for wake.
        driven.asleep = true;
        driven.nextDue = due;
        return;
    }
    queue_.push(Entry{due, nextOrder_++, index, generation, {}});
}

void VirtualTime::wake(std::size_t index) {
    Driven& driven = *timers_[index];
    if (!driven.asleep || driven.timer->isIdle()) {
        return;
    }
    driven.asleep = false;
    const std::int64_t period = driven.timer->period();
    std::int64_t due = driven.nextDue;
    if (due <= nowMs_) {
        // A tick due now whose turn had not come yet, behind the tick that runs now, still comes
        // after it; the ones before fell due while nothing had changed.
        const std::int64_t lastDue = due + ((nowMs_ - due) / period) * period;
        // With period 100 and nextDue 300, a wake at 520 gives lastDue 500 and the next tick at
        // 600. A wake at exactly 500 also gives 600, but 500 if it comes from within a running
        // tick.
        due = tickRunning_ && lastDue == nowMs_ ? lastDue : lastDue + period;
    }
    queue_.push(Entry{due, nextOrder_++, index, driven.timer->generation(), {}});
}

void VirtualTime::post(std::int64_t delayMs, std::function<void()> action) {
    queue_.push(Entry{nowMs_ + delayMs, nextOrder_++, kNoTimer, 0, std::move(action)});
}

void VirtualTime::moveTo(std::int64_t ms) {
    clock_.advanceMs(ms - nowMs_);
    nowMs_ = ms;
}

void VirtualTime::advance(std::int64_t ms) {
    const std::int64_t target = nowMs_ + ms;
    // The top is read anew each round, so whatever an action or tick schedules up to the target
    // still runs in this call.
    while (!queue_.empty() && queue_.top().due <= target) {
        Entry entry = queue_.top();
        queue_.pop();
        if (entry.timer == kNoTimer) {
            moveTo(entry.due);
            entry.action();
            continue;
        }
        if (timers_[entry.timer]->timer == nullptr) {
            continue;  // its driver is gone
        }
        platform::Timer& timer = *timers_[entry.timer]->timer;
        if (timer.generation() != entry.generation) {
            continue;  // restarted or stopped since this tick was scheduled
        }
        moveTo(entry.due);
        if (timer.isIdle()) {
            rearm(entry.timer, entry.due + timer.period(), entry.generation);
            continue;
        }
        tickRunning_ = true;
        timer.tick();
        tickRunning_ = false;
        // A restart within the tick has already queued its own entry through arm, and a second one
        // here would be stale. The next due time counts from entry.due, which keeps the phase.
        if (timer.generation() == entry.generation && timer.period() > 0) {
            rearm(entry.timer, entry.due + timer.period(), entry.generation);
        }
    }
    moveTo(target);
}

}  // namespace pemvora::testing
