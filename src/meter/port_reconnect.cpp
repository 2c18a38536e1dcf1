#include "meter/port_reconnect.h"

namespace pemvora::meter {

void PortReconnect::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled_) {
        timer_.setPeriod(0);
    }
}

void PortReconnect::afterOpen() {
    if (controls_.端口1.isOpen()) {
        if (everOpened_) {
            ++tally_.reopens;
        }
        everOpened_ = true;
        timer_.setPeriod(0);
        return;
    }
    // A running timer keeps its phase: writing the same period does not restart it.
    timer_.setPeriod(enabled_ ? kReconnectPeriodMs : 0);
}

void PortReconnect::afterClose() {
    timer_.setPeriod(0);
}

void PortReconnect::afterLoss() {
    ++tally_.losses;
    timer_.setPeriod(enabled_ ? kReconnectPeriodMs : 0);
}

void PortReconnect::retry() {
    reopenMeterPort(controls_, globals_);
    afterOpen();
}

}  // namespace pemvora::meter
