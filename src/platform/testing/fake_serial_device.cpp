/*
 * Plays a serial port whose events the test raises by hand; bytes and a loss reach the callbacks
 * only while it is open.
 */
#include "platform/testing/fake_serial_device.h"

namespace pemvora::testing {

std::string FakeSerialDevice::open(int portNumber, int baudRate) {
    if (!refusal_.empty()) {
        return refusal_;
    }
    open_ = true;
    openedPort_ = portNumber;
    openedBaudRate_ = baudRate;
    ++openCount_;
    wakeThreshold_ = 1;
    return {};
}

void FakeSerialDevice::deliver(std::span<const std::uint8_t> bytes) {
    if (open_ && onReceived) {
        onReceived(bytes);
    }
}

void FakeSerialDevice::vanish(const std::string& reason) {
    if (!open_) {
        return;
    }
    // Closed before onLost runs, so the handler finds the device closed and can reopen it.
    open_ = false;
    if (onLost) {
        onLost(reason);
    }
}

}  // namespace pemvora::testing
