#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/notifier.h"
#include "platform/serial_device.h"

namespace pemvora::platform {

// The serial port control: the settings of the next start, start and stop, and one data event
// per received byte.
class SerialPort {
public:
    // The form's design values: COM5 at 38400 baud. The program replaces both before a start.
    explicit SerialPort(int portNumber = 5, int baudRate = 38400);
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // The device that start() opens; the control does not own it. Set it before the first start.
    void attach(SerialDevice& device);

    [[nodiscard]] int portNumber() const { return portNumber_; }
    // A value below 1 is stored as 1. Takes effect at the next start.
    void setPortNumber(int portNumber) { portNumber_ = portNumber < 1 ? 1 : portNumber; }

    [[nodiscard]] int baudRate() const { return baudRate_; }
    // A negative value is stored as 0. Takes effect at the next start.
    void setBaudRate(int baudRate) { baudRate_ = baudRate < 0 ? 0 : baudRate; }

    // Stops an open port, then opens COM<portNumber> at baudRate. Returns false, with the port
    // closed and failureReason() set, when it cannot be opened or a setting is refused.
    bool start();

    // As start(), but opening only the device the last successful start reached (see
    // SerialDevice::reopen): the tries after a loss wait for the meter's own device.
    bool restart();

    // Closes the port; no data event arrives after it, not even for bytes received before it.
    void stop();

    [[nodiscard]] bool isOpen() const { return open_; }

    enum class State {
        Closed,  // before any start, and after a stop
        Open,
        Failed,  // the last start failed or the open port was lost, and no stop came since
    };
    [[nodiscard]] State state() const;

    // Why the last start failed or the open port was lost; empty after a successful start and
    // before any start.
    [[nodiscard]] const std::string& failureReason() const { return failureReason_; }

    // Lets the open port's device wake the reader only once `bytes` more have arrived (see
    // SerialDevice::setWakeThreshold); a start begins with every byte again.
    void awaitBytes(int bytes) {
        if (open_) {
            device_->setWakeThreshold(bytes);
        }
    }

    // Raises one data event per byte, in order; bytes left when a handler stops the port are
    // dropped. The device's callback lands here; tools may call it with bytes of their own.
    void receive(std::span<const std::uint8_t> bytes);

    std::function<void(int byte)> onData;
    // Raised after the platform has stopped a port whose device failed while open.
    std::function<void()> onLost;
    // Raised when state() or failureReason() changes.
    Notifier changed;

private:
    bool open(bool sameDevice);
    void handleLost(const std::string& reason);

    int portNumber_;
    int baudRate_;
    SerialDevice* device_ = nullptr;
    bool open_ = false;
    bool failed_ = false;
    // Counts opens and closes, so bytes of a bundle that outlive their session are dropped.
    std::uint64_t session_ = 0;
    std::string failureReason_;
};

}  // namespace pemvora::platform
