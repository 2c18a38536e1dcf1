#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "platform/serial_device.h"

namespace pemvora::testing {

// A serial device under a test's control: it can refuse to open, deliver bytes, and vanish.
class FakeSerialDevice final : public platform::SerialDevice {
public:
    std::string open(int portNumber, int baudRate) override;
    void close() override { open_ = false; }
    void setWakeThreshold(int bytes) override { wakeThreshold_ = bytes; }

    [[nodiscard]] bool isOpen() const { return open_; }
    [[nodiscard]] int openedPort() const { return openedPort_; }
    [[nodiscard]] int openedBaudRate() const { return openedBaudRate_; }
    [[nodiscard]] int openCount() const { return openCount_; }
    // The last wake threshold asked for since the last open (1 after an open).
    [[nodiscard]] int wakeThreshold() const { return wakeThreshold_; }

    // Every later open fails with this reason, until it is set back to the empty text.
    void refuseOpen(std::string reason) { refusal_ = std::move(reason); }

    // Bytes arriving on the line, in one bundle as a driver would hand them over. A closed
    // device drops them.
    void deliver(std::span<const std::uint8_t> bytes);

    // The device fails while open (adapter pulled): the line closes and onLost is raised.
    void vanish(const std::string& reason = "device lost");

private:
    bool open_ = false;
    int openedPort_ = 0;
    int openedBaudRate_ = 0;
    int openCount_ = 0;
    int wakeThreshold_ = 1;
    std::string refusal_;
};

}  // namespace pemvora::testing
