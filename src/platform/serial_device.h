#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace pemvora::platform {

// A receive-only serial line, as the SerialPort control needs it: QSerialPort on Linux, a
// \\.\COM<n> reader on Windows, a fake in tests. Every callback runs on the GUI thread.
class SerialDevice {
public:
    virtual ~SerialDevice() = default;

    // Opens COM<portNumber> at `baudRate`, 8 data bits, no parity, 1 stop bit, no flow control,
    // with exclusive access and the driver's queues discarded. Returns the empty text on success,
    // otherwise why it failed, in words for the user; a failed open leaves the device closed.
    virtual std::string open(int portNumber, int baudRate) = 0;

    // Opens again, after a loss or a failed try, the device that the last successful open of
    // COM<portNumber> reached, and no other: what the port number reaches now (the next serial
    // port present, say) is not looked at. Before any successful open of that port, as open().
    // A device whose port numbers always name the same line needs nothing more.
    virtual std::string reopen(int portNumber, int baudRate) { return open(portNumber, baudRate); }

    // Closes the line; nothing is received afterwards. Harmless when closed.
    virtual void close() = 0;

    // How many bytes the reader waits for before it wants to be woken: the rest of a frame, so
    // that the meter's fourteen bytes take one wake-up instead of fourteen. A hint, for the open
    // line until the next call or the next open (which starts again at 1, every byte): bytes
    // still arrive in order and none is lost, only those before the count is reached wait in
    // the driver. Counts below 1 mean 1. A device may ignore it.
    virtual void setWakeThreshold(int bytes) { static_cast<void>(bytes); }

    // Raised with the bytes received since the last call, in order of reception.
    std::function<void(std::span<const std::uint8_t>)> onReceived;
    // Raised when the open line fails for good (adapter pulled, far end gone), with the reason.
    std::function<void(const std::string& reason)> onLost;
};

// A device that is never there, for a monitor fed by other means (a capture file).
class NoSerialDevice final : public SerialDevice {
public:
    std::string open(int /*portNumber*/, int /*baudRate*/) override { return "no serial device"; }
    void close() override {}
};

}  // namespace pemvora::platform
