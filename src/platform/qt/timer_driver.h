#pragma once

#include <QObject>
#include <QTimer>

#include "platform/notifier.h"
#include "platform/timer.h"

namespace pemvora::platform::qt {

// Drives a Timer control with a QTimer on the GUI thread: it runs while the period is above 0
// and is restarted by every change of the period (the control itself ignores a write of the
// period it already has, so that write does not delay the next tick). Ticks come one whole
// period apart (a precise timer: a coarse one may drift by 5 %). The control must outlive the
// driver.
class QtTimerDriver : public QObject, public platform::TimerDriver {
public:
    explicit QtTimerDriver(platform::Timer& timer, QObject* parent = nullptr);

    [[nodiscard]] bool isActive() const { return qtimer_.isActive(); }
    // Milliseconds until the next tick; -1 while stopped.
    [[nodiscard]] int remainingTime() const { return qtimer_.remainingTime(); }

private:
    void follow();

    platform::Timer& timer_;
    QTimer qtimer_;
    platform::Notifier::Subscription subscription_;
};

}  // namespace pemvora::platform::qt
