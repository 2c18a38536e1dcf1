#include "platform/qt/timer_driver.h"

namespace pemvora::platform::qt {

QtTimerDriver::QtTimerDriver(platform::Timer& timer, QObject* parent)
    : QObject(parent), timer_(timer) {
    qtimer_.setTimerType(Qt::PreciseTimer);
    // A tick whose handler changes its own timer's period has already re-armed the QTimer by
    // then, so the next tick comes one full new period after that write.
    connect(&qtimer_, &QTimer::timeout, this, [this] { timer_.tick(); });
    subscription_ = timer_.restarted.subscribe([this] { follow(); });
    follow();
}

void QtTimerDriver::follow() {
    if (timer_.period() > 0) {
        qtimer_.start(timer_.period());
    } else {
        qtimer_.stop();
    }
}

}  // namespace pemvora::platform::qt
