#include "platform/qt/qt_serial_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <QSerialPortInfo>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "platform/number_text.h"
#include "platform/port_facts.h"
#include "platform/qt/qt_conversions.h"
#include "platform/serial_by_id.h"
#include "platform/serial_lock.h"

namespace pemvora::platform::qt {
namespace {

namespace fs = std::filesystem;

// Why `path` cannot be a serial line, found by looking at it without opening anything; the
// empty text when it is a character device the user may read and write. `device` becomes the
// path its links lead to.
std::string unusableDeviceReason(const std::string& path, std::string& device) {
    std::error_code ec;
    const fs::path target = fs::canonical(path, ec);
    if (ec) {
        std::error_code linkError;
        const fs::path link = fs::read_symlink(path, linkError);
        const std::string linkTo = linkError ? "" : " (a link to " + link.string();
        if (ec == std::errc::permission_denied) {
            return "permission denied: " + path +
                   (linkError ? "" : linkTo + ", which you may not follow)");
        }
        return "no such device: " + path + (linkError ? "" : linkTo + ", which is not there)");
    }
    device = target.string();
    struct stat info {};
    if (::stat(device.c_str(), &info) != 0) {
        return "no such device: " + device;
    }
    if (S_ISDIR(info.st_mode)) {
        return "is a directory: " + device;
    }
    if (!S_ISCHR(info.st_mode)) {
        return "not a serial device: " + device;  // a file, a FIFO, a socket, a disk
    }
    // Terminals, but no line: each open of the multiplexer makes a new pseudo-terminal, with
    // nobody at its far end, and /dev/tty is whichever terminal this program runs in.
    constexpr unsigned kTtyAliasMajor = 5;
    if (::major(info.st_rdev) == kTtyAliasMajor && ::minor(info.st_rdev) == 2) {
        return "not a serial device: " + device +
               " (it makes a new pseudo-terminal; name its /dev/pts/N instead)";
    }
    if (::major(info.st_rdev) == kTtyAliasMajor && ::minor(info.st_rdev) == 0) {
        return "not a serial device: " + device + " (the terminal this program runs in)";
    }
    if (::access(device.c_str(), R_OK | W_OK) != 0 && errno == EACCES) {
        return permissionReason(device);
    }
    return {};
}

// Whether the character device at `path` is a terminal line (opens it a moment to ask).
bool isTerminal(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return true;  // cannot tell: let the open's own failure speak
    }
    const bool terminal = ::isatty(fd) != 0;
    ::close(fd);
    return terminal;
}

// Whether the open line at `fd` shows a hang-up or an error of the device, without waiting.
bool lineFailed(int fd) {
    pollfd line{fd, POLLIN, 0};
    return ::poll(&line, 1, 0) < 0 || (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

std::vector<std::string> systemSerialLockFolders() {
    return serialLockFolders(
        QStandardPaths::writableLocation(QStandardPaths::TempLocation).toStdString());
}

PortSearch systemPortSearch() {
    PortSearch search{portableDirectory(), userPortDirectory(), {}, "/dev/serial/by-id"};
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        search.presentPorts.push_back(toStdString(info.systemLocation()));
    }
    return search;
}

QtSerialDevice::QtSerialDevice(std::function<PortSearch()> search)
    : onWarning([](const std::string& warning) {
          std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, warning.c_str());
      }),
      search_(std::move(search)) {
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
    std::optional<PortSearch> search;
    std::string resolved = pinnedDevice_;
    if (resolved.empty()) {
        search = search_ ? search_() : PortSearch{};
        resolved = resolvePort(portNumber, *search);
        if (resolved.empty()) {
            devicePath_.clear();
            return noSuchPortReason(portNumber, *search);
        }
    }
    if (std::string problem = openPath(resolved, baudRate); !problem.empty()) {
        return problem;
    }
    if (!search) {
        search = search_ ? search_() : PortSearch{};
    }
    // The by-id name when it has one; else the link (COM<n>, which the user points at the
    // meter) or the built-in line it was reached by.
    const std::string byId = serialByIdName(resolved, search->stableNamesDir);
    stablePath_ = byId.empty() ? resolved : (search->stableNamesDir / byId).string();
    stablePort_ = portNumber;
    return {};
}

std::string QtSerialDevice::reopen(int portNumber, int baudRate) {
    if (stablePath_.empty() || portNumber != stablePort_) {
        return open(portNumber, baudRate);
    }
    return openPath(stablePath_, baudRate);
}

std::string QtSerialDevice::openPath(const std::string& path, int baudRate) {
    close();
    devicePath_ = path;
    if (std::string problem = unusableDeviceReason(path, devicePath_); !problem.empty()) {
        return problem;
    }
    port_.setPortName(toQString(devicePath_));
    port_.setBaudRate(baudRate);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    // Read and write as the meter's line was always opened, though nothing is ever sent.
    // QSerialPort takes a lock file and TIOCEXCL, so a second program cannot open it too.
    bool opened = port_.open(QIODevice::ReadWrite);
    // A lock left by a holder that no longer has this device open is no reason to refuse it:
    // the holder closed the line, and the number it had was given to this one.
    if (!opened && port_.error() == QSerialPort::PermissionError &&
        removeLockOfLineLetGo(devicePath_, serialLockPath(devicePath_, systemSerialLockFolders()),
                              thisLockPlace())) {
        port_.clearError();
        opened = port_.open(QIODevice::ReadWrite);
    }
    if (!opened) {
        const QSerialPort::SerialPortError error = port_.error();
        port_.close();
        port_.clearError();
        return openFailure(error, baudRate);
    }
    if (const std::string problem = lockFolderProblem(devicePath_, systemSerialLockFolders());
        !problem.empty() && onWarning) {
        onWarning("the lock of " + devicePath_ + " is not where other programs look for it: " +
                  problem + "; they may open the line too");
    }
    // A pseudo-terminal has no RTS line: its refusal is no failure. DTR stays as the driver
    // left it.
    port_.setRequestToSend(true);
    port_.clear(QSerialPort::AllDirections);
    port_.clearError();
    lossPending_ = false;
    failureReports_ = 0;
    termios line{};
    openedVmin_ = ::tcgetattr(static_cast<int>(port_.handle()), &line) == 0 ? line.c_cc[VMIN] : 0;
    wakeThreshold_ = 1;
    appliedThreshold_ = 1;
    return {};
}

std::string QtSerialDevice::openFailure(QSerialPort::SerialPortError error, int baudRate) const {
    // A character device that is no terminal (/dev/null) refuses the line settings.
    if (error != QSerialPort::PermissionError && error != QSerialPort::DeviceNotFoundError &&
        !isTerminal(devicePath_)) {
        return "not a serial device: " + devicePath_;
    }
    switch (error) {
        case QSerialPort::DeviceNotFoundError:
            return "no such device: " + devicePath_;
        case QSerialPort::PermissionError: {
            // The access check above passed, so what refused is the lock file: say whose it
            // is, or that its holder has ended and left a file this user may not remove.
            const std::vector<std::string> folders = systemSerialLockFolders();
            const std::string lockPath = serialLockPath(devicePath_, folders);
            if (std::string reason = lockRefusalReason(devicePath_, lockPath, thisLockPlace());
                !reason.empty()) {
                return reason;
            }
            // No folder would take the lock at all.
            if (lockPath.empty()) {
                const std::string problem = lockFolderProblem(devicePath_, folders);
                return "cannot lock " + devicePath_ + ": " +
                       (problem.empty() ? "no lock folder may be written" : problem);
            }
            // No lock file to read: perhaps none could be written.
            if (std::string problem = lockWriteProblem(lockPath, thisLockPlace());
                !problem.empty()) {
                return problem;
            }
            return "in use by another program: " + devicePath_;
        }
        case QSerialPort::UnsupportedOperationError:
            return "invalid baud rate " + intToText(baudRate) + " for " + devicePath_;
        default:
            return "cannot open " + devicePath_ + ": " + toStdString(port_.errorString());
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

void QtSerialDevice::setWakeThreshold(int bytes) {
    // VMIN is one byte.
    wakeThreshold_ = std::clamp(bytes, 1, 255);
    if (!reading_) {
        applyWakeThreshold();
    }
}

void QtSerialDevice::applyWakeThreshold() {
    if (!port_.isOpen() || wakeThreshold_ == appliedThreshold_) {
        return;
    }
    const int fd = static_cast<int>(port_.handle());
    termios line{};
    if (::tcgetattr(fd, &line) == 0) {
        line.c_cc[VMIN] =
            wakeThreshold_ > 1 ? static_cast<cc_t>(wakeThreshold_) : static_cast<cc_t>(openedVmin_);
        line.c_cc[VTIME] = 0;
        ::tcsetattr(fd, TCSANOW, &line);
    }
    // Not asked again after a refusal: the line then wakes the reader for every byte, as before.
    appliedThreshold_ = wakeThreshold_;
}

void QtSerialDevice::readAvailable() {
    if (!port_.isOpen()) {
        return;
    }
    // Into a buffer kept from one wake-up to the next: no allocation per frame.
    received_.resize(static_cast<std::size_t>(std::max<qint64>(port_.bytesAvailable(), 0)));
    const qint64 got = received_.empty() ? 0
                                         : port_.read(reinterpret_cast<char*>(received_.data()),
                                                      static_cast<qint64>(received_.size()));
    if (got > 0 && onReceived) {
        reading_ = true;
        onReceived(std::span<const std::uint8_t>(received_.data(), static_cast<std::size_t>(got)));
        reading_ = false;
    }
    applyWakeThreshold();
}

void QtSerialDevice::handleError(QSerialPort::SerialPortError error) {
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError) {
        return;
    }
    ++failureReports_;
    if (!port_.isOpen() || lossPending_) {
        return;
    }
    // A wake-up whose read found nothing (another reader, root past the exclusive flag, took
    // the bytes) is reported the same way; only a hang-up or an error of the device is a loss.
    if (!lineFailed(static_cast<int>(port_.handle()))) {
        // Its read notifier is off after such a report: setting the buffer size starts
        // reading again.
        port_.clearError();
        port_.setReadBufferSize(port_.readBufferSize());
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
