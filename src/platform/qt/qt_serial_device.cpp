#include "platform/qt/qt_serial_device.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QSerialPortInfo>
#include <QTimer>
#include <cerrno>
#include <filesystem>
#include <span>
#include <system_error>
#include <vector>

#include "platform/number_text.h"

namespace pemvora::platform::qt {
namespace {

namespace fs = std::filesystem;

// The name of the group that owns `path`, or its number when it has no name.
std::string owningGroup(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return "dialout";
    }
    std::vector<char> buffer(4096);
    group entry{};
    group* found = nullptr;
    if (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr) {
        return found->gr_name;
    }
    return intToText(static_cast<std::int64_t>(info.st_gid));
}

std::string permissionReason(const std::string& path) {
    const std::string group = owningGroup(path);
    return "permission denied: " + path + " (add yourself to the group " + group +
           " that owns the device, e.g. 'sudo usermod -aG " + group +
           " $USER', then log out and in again)";
}

}  // namespace

PortSearch systemPortSearch() {
    PortSearch search{executableDirectory(), userPortDirectory(), {}};
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        search.presentPorts.push_back(info.systemLocation().toStdString());
    }
    return search;
}

QtSerialDevice::QtSerialDevice(std::function<PortSearch()> search) : search_(std::move(search)) {
    QObject::connect(&port_, &QSerialPort::readyRead, &context_, [this] { readAvailable(); });
    QObject::connect(&port_, &QSerialPort::errorOccurred, &context_,
                     [this](QSerialPort::SerialPortError error) { handleError(error); });
    lossTimer_.setSingleShot(true);
    lossTimer_.setInterval(0);
    QObject::connect(&lossTimer_, &QTimer::timeout, &context_, [this] { reportLoss(); });
}

QtSerialDevice::~QtSerialDevice() {
    QObject::disconnect(&port_, nullptr, &context_, nullptr);
    lossTimer_.stop();
    port_.close();
}

std::string QtSerialDevice::open(int portNumber, int baudRate) {
    close();
    std::string resolved = pinnedDevice_;
    if (resolved.empty()) {
        const PortSearch search = search_ ? search_() : PortSearch{};
        resolved = resolvePort(portNumber, search);
        if (resolved.empty()) {
            devicePath_.clear();
            return noSuchPortReason(portNumber, search);
        }
    }
    devicePath_ = resolved;
    std::error_code ec;
    const fs::path device = fs::canonical(resolved, ec);
    if (ec) {
        std::error_code linkError;
        const fs::path target = fs::read_symlink(resolved, linkError);
        if (!linkError) {
            return "no such device: " + resolved + " (a link to " + target.string() +
                   ", which is not there)";
        }
        return "no such device: " + resolved;
    }
    devicePath_ = device.string();
    if (::access(devicePath_.c_str(), R_OK | W_OK) != 0 && errno == EACCES) {
        return permissionReason(devicePath_);
    }

    port_.setPortName(QString::fromStdString(devicePath_));
    port_.setBaudRate(baudRate);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    // Read and write as the meter's line was always opened, though nothing is ever sent.
    // QSerialPort takes a lock file and TIOCEXCL, so a second program cannot open it too.
    if (!port_.open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError error = port_.error();
        port_.close();
        port_.clearError();
        return openFailure(error, baudRate);
    }
    // A pseudo-terminal has no RTS line: its refusal is no failure. DTR stays as the driver
    // left it.
    port_.setRequestToSend(true);
    port_.clear(QSerialPort::AllDirections);
    port_.clearError();
    lossPending_ = false;
    failureReports_ = 0;
    return {};
}

std::string QtSerialDevice::openFailure(QSerialPort::SerialPortError error, int baudRate) const {
    switch (error) {
        case QSerialPort::DeviceNotFoundError:
            return "no such device: " + devicePath_;
        case QSerialPort::PermissionError:
            // The access check above passed, so what refused is the lock of another program.
            return "in use by another program: " + devicePath_;
        case QSerialPort::UnsupportedOperationError:
            return "invalid baud rate " + intToText(baudRate) + " for " + devicePath_;
        default:
            return "cannot open " + devicePath_ + ": " + port_.errorString().toStdString();
    }
}

void QtSerialDevice::close() {
    if (port_.isOpen()) {
        port_.close();
    }
    port_.clearError();
    lossTimer_.stop();  // a loss of the line just closed is no news
    lossPending_ = false;
}

void QtSerialDevice::readAvailable() {
    if (!port_.isOpen()) {
        return;
    }
    const QByteArray bytes = port_.readAll();
    if (!bytes.isEmpty() && onReceived) {
        onReceived(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                          static_cast<std::size_t>(bytes.size())));
    }
}

void QtSerialDevice::handleError(QSerialPort::SerialPortError error) {
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError) {
        return;
    }
    ++failureReports_;
    if (!port_.isOpen() || lossPending_) {
        return;
    }
    // QSerialPort is still inside its read notification here and touches its buffer after
    // this signal returns, so close from the event loop, at its next turn.
    lossPending_ = true;
    lossTimer_.start();
}

void QtSerialDevice::reportLoss() {
    close();
    if (onLost) {
        onLost("device lost");
    }
}

}  // namespace pemvora::platform::qt
