#pragma once

#include <QObject>
#include <QSerialPort>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/port_resolution.h"
#include "platform/serial_device.h"

namespace pemvora::platform::qt {

// Where port numbers are looked up now: beside this executable (unless it is an installed copy),
// in the user's port folder, and
// among the serial ports Qt lists; with /dev/serial/by-id for the names that outlive a replug.
platform::PortSearch systemPortSearch();

// The lock folders QSerialPort looks in, for this user (its temporary folder last).
std::vector<std::string> systemSerialLockFolders();

// The serial device of the program, on QSerialPort, read on the GUI thread's event loop.
//
// open() resolves the port number (see resolvePort), opens the device behind a link (so that
// its lock file is the same whichever name reaches it), exclusively, at the baud rate with
// 8N1 and no flow control, switches RTS on where the line has it, and discards what the driver
// holds. A successful open remembers the device's stable name (its serialByIdName): reopen() of
// that port tries that one name and nothing else, which costs a look at one path, not a walk
// through the system's ports. When the open line fails (adapter pulled, far end of a
// pseudo-terminal closed), QSerialPort reports ReadError or ResourceError over and over until
// closed: the first one that comes with a hang-up or an error on the line (a read that merely found
// nothing is reported alike and ignored) closes the port, from the event loop rather than inside
// QSerialPort's own notification, and raises onLost("device lost").
//
// The wake threshold is the line's VMIN, with VTIME 0: the line discipline then reports the line
// readable only once that many bytes wait, and QSerialPort's non-blocking read still takes all
// there are. A hang-up is reported at once whatever the count. It is set between reads, once
// the bytes of a wake-up have been handed on, and only when it changes.
class QtSerialDevice final : public platform::SerialDevice {
public:
    // `search` is asked at every open, so links made after start-up are found.
    explicit QtSerialDevice(std::function<platform::PortSearch()> search = systemPortSearch);
    ~QtSerialDevice() override;
    QtSerialDevice(const QtSerialDevice&) = delete;
    QtSerialDevice& operator=(const QtSerialDevice&) = delete;

    std::string open(int portNumber, int baudRate) override;
    std::string reopen(int portNumber, int baudRate) override;
    // Opens the device at `path` (a link is followed) as open() opens the device a port number
    // reaches: the same checks, lock and reasons.
    std::string openPath(const std::string& path, int baudRate);
    void close() override;
    void setWakeThreshold(int bytes) override;

    // From the next open on, opens `devicePath` (a /dev/serial/by-id/… name, say) whatever the
    // port number; the empty text resolves port numbers again.
    void pinDevice(std::string devicePath) {
        pinnedDevice_ = std::move(devicePath);
        stablePath_.clear();
    }

    [[nodiscard]] bool isOpen() const { return port_.isOpen(); }
    // The open line's file descriptor, for a reader that polls it itself; -1 while closed.
    [[nodiscard]] int descriptor() const {
        return port_.isOpen() ? static_cast<int>(port_.handle()) : -1;
    }
    // The device path of the open line, or of the last one tried.
    [[nodiscard]] const std::string& devicePath() const { return devicePath_; }
    // The name reopen() tries: the /dev/serial/by-id/ name of the last device opened, or the
    // link or path it was reached by; empty before the first successful open.
    [[nodiscard]] const std::string& stablePath() const { return stablePath_; }
    // ReadError and ResourceError reports seen since the last open, for tests and benchmarks
    // that check a dead line is not polled on.
    [[nodiscard]] int failureReports() const { return failureReports_; }

    // Raised when a line opens without its lock where other programs look for it (see
    // lockFolderProblem), so that nothing keeps them off it; by default the text goes to
    // standard error.
    std::function<void(const std::string& warning)> onWarning;

private:
    void readAvailable();
    void handleError(QSerialPort::SerialPortError error);
    void reportLoss();
    void applyWakeThreshold();
    std::string openFailure(QSerialPort::SerialPortError error, int baudRate) const;

    std::function<platform::PortSearch()> search_;
    QObject context_;  // receiver of the port's and the timer's signals; dies with this device
    QSerialPort port_;
    QTimer lossTimer_;  // single shot, 0 ms: closes a failed line at the event loop's next turn
    std::string pinnedDevice_;
    std::string devicePath_;
    std::string stablePath_;
    int stablePort_ = 0;  // the port number that reached stablePath_
    bool lossPending_ = false;
    int failureReports_ = 0;
    int wakeThreshold_ = 1;     // asked for
    int appliedThreshold_ = 1;  // on the line now
    int openedVmin_ = 0;        // the line's VMIN as QSerialPort opened it, for a threshold of 1
    bool reading_ = false;      // inside the hand-over of a wake-up's bytes
    std::vector<std::uint8_t> received_;  // a wake-up's bytes; keeps its room
};

}  // namespace pemvora::platform::qt
