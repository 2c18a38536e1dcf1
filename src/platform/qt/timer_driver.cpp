#include "platform/qt/timer_driver.h"

#include <QPointer>
#include <optional>

namespace pemvora::platform::qt {
namespace {

// The due time of the tick that runs now, of whichever driven timer (all run on the GUI thread).
std::optional<std::chrono::steady_clock::time_point> runningTickDue;

}  // namespace

QtTimerDriver::QtTimerDriver(platform::Timer& timer, QObject* parent)
    : QObject(parent), timer_(timer) {
    // Precise and single-shot: each tick is armed from the phase, so a late wake-up does not
    // push the later ticks back (a coarse timer may be 5 % off).
    qtimer_.setTimerType(Qt::PreciseTimer);
    qtimer_.setSingleShot(true);
    connect(&qtimer_, &QTimer::timeout, this, [this] { onTimeout(); });
    restarted_ = timer_.restarted.subscribe([this] { follow(); });
    woken_ = timer_.woken.subscribe([this] { onWoken(); });
    follow();
}

void QtTimerDriver::follow() {
    asleep_ = false;
    if (timer_.period() > 0) {
        start_ = SteadyClock::now();
        armNext();
    } else {
        qtimer_.stop();
    }
}

void QtTimerDriver::onTimeout() {
    const SteadyClock::time_point due = next_;
    if (timer_.isIdle()) {
        asleep_ = true;
        return;
    }
    const std::uint64_t generation = timer_.generation();
    const QPointer<QtTimerDriver> alive(this);
    runningTickDue = due;
    timer_.tick();
    runningTickDue.reset();
    // A handler that restarted its own timer has armed it anew (follow); one that ended the
    // window may have ended this driver too.
    if (alive.isNull() || timer_.generation() != generation) {
        return;
    }
    if (timer_.isIdle()) {
        asleep_ = true;
    } else {
        armNext();
    }
}

void QtTimerDriver::onWoken() {
    if (!asleep_ || timer_.isIdle()) {
        return;
    }
    asleep_ = false;
    const std::chrono::milliseconds period(timer_.period());
    const SteadyClock::time_point now = SteadyClock::now();
    // A tick that fell due since the last one but whose turn had not come yet, behind another
    // timer's tick due no later (the one that woke this timer, say), comes right after it, as
    // it would have without the sleep; the ticks before fell due while nothing had changed.
    const SteadyClock::time_point lastDue = start_ + ((now - start_) / period) * period;
    if (lastDue > next_ && runningTickDue && *runningTickDue <= lastDue) {
        next_ = lastDue;
        qtimer_.start(0);
        return;
    }
    armNext();
}

void QtTimerDriver::armNext() {
    const std::chrono::milliseconds period(timer_.period());
    const SteadyClock::time_point now = SteadyClock::now();
    // The first tick of the phase after now: ticks that fell due while asleep, or while the
    // loop was held up, are left out, as a repeating QTimer leaves them out.
    next_ = start_ + ((now - start_) / period + 1) * period;
    qtimer_.start(std::chrono::ceil<std::chrono::milliseconds>(next_ - now));
}

}  // namespace pemvora::platform::qt
