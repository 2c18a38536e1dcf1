#include "platform/testing/virtual_time.h"

#include <utility>

namespace pemvora::testing {

VirtualTime::VirtualTime(const platform::LocalTime& start) : clock_(start) {}

void VirtualTime::drive(platform::Timer& timer) {
    const std::size_t index = timers_.size();
    auto driven = std::make_unique<Driven>();
    driven->timer = &timer;
    driven->subscription = timer.restarted.subscribe([this, index] { arm(index); });
    timers_.push_back(std::move(driven));
    arm(index);
}

class VirtualTime::Driver final : public platform::TimerDriver {
public:
    explicit Driver(Driven& driven) : driven_(driven) {}
    ~Driver() override {
        driven_.subscription.reset();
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
    if (timer.period() > 0) {
        queue_.push(Entry{nowMs_ + timer.period(), nextOrder_++, index, timer.generation(), {}});
    }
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
        timer.tick();
        if (timer.generation() == entry.generation && timer.period() > 0) {
            queue_.push(
                Entry{entry.due + timer.period(), nextOrder_++, entry.timer, entry.generation, {}});
        }
    }
    moveTo(target);
}

}  // namespace pemvora::testing
