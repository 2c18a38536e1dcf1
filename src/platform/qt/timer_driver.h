#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>

#include "platform/notifier.h"
#include "platform/timer.h"

namespace pemvora::platform::qt {

// Drives a Timer control with a QTimer on the GUI thread: it runs while the period is above 0
// and is restarted by every change of the period (the control itself ignores a write of the
// period it already has, so that write does not delay the next tick). Ticks come at whole
// periods after the start, each one armed from that start, so that they do not drift.
//
// While the control is idle (its tick would change nothing) the driver sleeps instead of waking
// for ticks: it looks again when the control is woken, and if the control is no longer idle the
// ticks resume at their old phase. The control must outlive the driver.
class QtTimerDriver : public QObject, public platform::TimerDriver {
public:
    explicit QtTimerDriver(platform::Timer& timer, QObject* parent = nullptr);

    // True while the period is above 0, asleep or not.
    [[nodiscard]] bool isActive() const { return qtimer_.isActive() || asleep_; }
    // True while idle ticks are slept through.
    [[nodiscard]] bool isAsleep() const { return asleep_; }
    // Milliseconds until the next tick; -1 while stopped or asleep.
    [[nodiscard]] int remainingTime() const { return qtimer_.remainingTime(); }

private:
    using SteadyClock = std::chrono::steady_clock;

    void follow();
    void onTimeout();
    void onWoken();
    // Arms the QTimer for the first tick of the timer's phase after now.
    void armNext();

    platform::Timer& timer_;
    QTimer qtimer_;
    SteadyClock::time_point start_;  // the phase: ticks fall due whole periods after it
    SteadyClock::time_point next_;   // the due time of the tick armed last
    bool asleep_ = false;
    platform::Notifier::Subscription restarted_;
    platform::Notifier::Subscription woken_;
};

}  // namespace pemvora::platform::qt
