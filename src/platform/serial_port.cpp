/*
 * Takes one attached device through open and close and splits the bundles it delivers into single
 * data events. Start and restart share one path, which stops the port first; a loss goes through
 * the same stop before it is recorded as a failure. A session count, raised at each successful
 * open and each close, ties the bytes being handed out to the opening they came from.
 */
#include "platform/serial_port.h"

namespace pemvora::platform {

SerialPort::SerialPort(int portNumber, int baudRate) {
    setPortNumber(portNumber);
    setBaudRate(baudRate);
}

SerialPort::~SerialPort() {
    if (device_ != nullptr) {
        if (open_) {
            device_->close();
        }
        // Both callbacks capture `this`, and the device is not owned and may live longer, so they
        // must not stay behind.
        device_->onReceived = nullptr;
        device_->onLost = nullptr;
    }
}

void SerialPort::attach(SerialDevice& device) {
    stop();
    device_ = &device;
    device_->onReceived = [this](std::span<const std::uint8_t> bytes) {
        if (open_) {
            receive(bytes);
        }
    };
    device_->onLost = [this](const std::string& reason) { handleLost(reason); };
}

bool SerialPort::start() {
    return open(false);
}

bool SerialPort::restart() {
    return open(true);
}

bool SerialPort::open(bool sameDevice) {
    stop();
    std::string reason;
    if (device_ == nullptr) {
        reason = "no serial device";
    } else if (baudRate_ == 0) {
        reason = "invalid baud rate 0";
    } else {
        reason = sameDevice ? device_->reopen(portNumber_, baudRate_)
                            : device_->open(portNumber_, baudRate_);
    }
    if (!reason.empty()) {
        if (device_ != nullptr) {
            device_->close();
        }
        failureReason_ = reason;
        failed_ = true;
        changed.notify();
        return false;
    }
    open_ = true;
    ++session_;
    failureReason_.clear();
    changed.notify();
    return true;
}

SerialPort::State SerialPort::state() const {
    if (open_) {
        return State::Open;
    }
    return failed_ ? State::Failed : State::Closed;
}

void SerialPort::stop() {
    if (failed_) {
        failed_ = false;
        changed.notify();
    }
    if (!open_) {
        return;
    }
    device_->close();
    open_ = false;
    ++session_;
    changed.notify();
}

void SerialPort::receive(std::span<const std::uint8_t> bytes) {
    const std::uint64_t session = session_;
    for (const std::uint8_t byte : bytes) {
        // A handler may stop the port or even start it again. After a restart open_ is true as
        // before, but the count has risen by 2, so the rest of the old bundle is still dropped.
        if (session != session_) {
            return;
        }
        if (onData) {
            onData(byte);
        }
    }
}

void SerialPort::handleLost(const std::string& reason) {
    if (!open_) {
        return;
    }
    // Comes before the flag and the reason are set, since stop() ends in the Closed state.
    // Listeners of `changed` are thus told twice: first Closed, then Failed.
    stop();
    failureReason_ = reason;
    failed_ = true;
    changed.notify();
    if (onLost) {
        onLost();
    }
}

}  // namespace pemvora::platform
