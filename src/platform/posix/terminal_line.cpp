/*
 * Puts a terminal into raw mode with eight data bits, no parity and one stop bit, and runs a
 * pseudo-terminal whose device side gets the same mode. open() builds the pair step by step and
 * undoes it through close() when a step reports failure; bytes given to write() then come out at
 * the device named by slavePath_. Errors come back as text, and an empty text means success.
 */
#include "platform/terminal_line.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pemvora::platform {
namespace {

bool speedOf(int baudRate, speed_t& speed) {
    switch (baudRate) {
        case 1200:
            speed = B1200;
            return true;
        case 2400:
            speed = B2400;
            return true;
        case 4800:
            speed = B4800;
            return true;
        case 9600:
            speed = B9600;
            return true;
        case 19200:
            speed = B19200;
            return true;
        case 38400:
            speed = B38400;
            return true;
        case 57600:
            speed = B57600;
            return true;
        case 115200:
            speed = B115200;
            return true;
        default:
            return false;
    }
}

// Reads errno, so it must be called before anything else can change it.
std::string systemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

std::string setRawLine(int fd, int baudRate) {
    speed_t speed{};
    if (!speedOf(baudRate, speed)) {
        return "unsupported baud rate";
    }
    termios line{};
    if (::tcgetattr(fd, &line) != 0) {
        return systemError("not a terminal");
    }
    ::cfmakeraw(&line);
    // cfmakeraw leaves the stop bits and hardware flow control as they were, so they are cleared
    // here. CLOCAL then ignores the modem status lines.
    line.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    line.c_cflag |= CS8 | CREAD | CLOCAL;
    line.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
    // A blocking read returns as soon as one byte is there, with no timer.
    line.c_cc[VMIN] = 1;
    line.c_cc[VTIME] = 0;
    if (::cfsetispeed(&line, speed) != 0 || ::cfsetospeed(&line, speed) != 0 ||
        ::tcsetattr(fd, TCSANOW, &line) != 0) {
        return systemError("cannot set the line");
    }
    return {};
}

std::string PseudoTerminal::open() {
    // Lets go of an earlier pair, so that open() can be called again.
    close();
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) {
        return systemError("cannot open a pseudo-terminal");
    }
    const char* name = nullptr;
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        (name = ::ptsname(master_)) == nullptr) {
        // The text is made before close(), which may change errno.
        std::string reason = systemError("cannot unlock the pseudo-terminal");
        close();
        return reason;
    }
    slavePath_ = name;
    // Held open here too, so the master sees no hang-up when another program closes the device.
    slave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY);
    if (slave_ < 0) {
        std::string reason = systemError("cannot open the pseudo-terminal's device");
        close();
        return reason;
    }
    if (std::string reason = setRawLine(slave_, 2400); !reason.empty()) {
        close();
        return reason;
    }
    const int flags = ::fcntl(master_, F_GETFL);
    ::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    return {};
}

void PseudoTerminal::close() {
    if (slave_ >= 0) {
        ::close(slave_);
        slave_ = -1;
    }
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
    slavePath_.clear();
}

// May take fewer bytes than given. The master does not block, so a full buffer also gives 0, and
// the caller must deal with the rest.
std::size_t PseudoTerminal::write(std::span<const std::uint8_t> bytes) {
    if (master_ < 0 || bytes.empty()) {
        return 0;
    }
    ssize_t n = 0;
    do {
        n = ::write(master_, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    return n < 0 ? 0 : static_cast<std::size_t>(n);
}

}  // namespace pemvora::platform
