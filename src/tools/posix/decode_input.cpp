#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/stop_signals.h"
#include "platform/terminal_line.h"
#include "tools/decode_input.h"
#ifdef PEMVORA_QT_TOOLS
#include "platform/qt/qt_serial_device.h"
#include "tools/core_application.h"
#endif

namespace pemvora::tools {
namespace {

// Milliseconds between looks at the stop flag while the line is quiet.
constexpr int kQuietPollMs = 200;

// Reads a live line until a stop signal or until the device goes away.
int decodeLive(int fd, const std::string& name, const BytesSink& feed, std::FILE* err) {
    if (const std::string problem = platform::setRawLine(fd, 2400); !problem.empty()) {
        std::fprintf(err, "pemvora decode: %s: %s\n", name.c_str(), problem.c_str());
        ::close(fd);
        return 2;
    }
    // What the driver held from before is stale: start with the bytes that come from now on.
    ::tcflush(fd, TCIFLUSH);
    platform::clearStopRequest();
    platform::catchStopSignals();
    std::vector<unsigned char> chunk(256);
    int status = 0;
    while (!platform::stopRequested()) {
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, kQuietPollMs);
        if (polled == 0 || (polled < 0 && errno == EINTR)) {
            continue;
        }
        const ssize_t n = polled < 0 ? -1 : ::read(fd, chunk.data(), chunk.size());
        if (n > 0) {
            feed(std::span<const unsigned char>(chunk.data(), static_cast<std::size_t>(n)));
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        // End of file or EIO: the adapter was pulled or the far end of the pseudo-terminal closed.
        if (n < 0 && errno != EIO) {
            std::fprintf(err, "pemvora decode: cannot read %s: %s\n", name.c_str(),
                         std::strerror(errno));
            status = 2;
        } else {
            std::fprintf(err, "pemvora decode: %s went away\n", name.c_str());
        }
        break;
    }
    ::close(fd);
    return status;
}

#ifdef PEMVORA_QT_TOOLS
// Opens the line as the monitor opens its port, through the same lock file and exclusive
// access, so that a line the monitor or another program holds is refused with the lamp's
// reason (root passes the exclusive access, never the lock), then decodes it.
int decodeClaimedLine(const std::string& path, const BytesSink& feed, std::FILE* err) {
    const std::unique_ptr<QCoreApplication> application = coreApplicationUnlessRunning();
    platform::qt::QtSerialDevice line;
    if (const std::string problem = line.openPath(path, 2400); !problem.empty()) {
        std::fprintf(err, "pemvora decode: %s\n", problem.c_str());
        return 2;
    }
    // Read here, not on an event loop: the lock holds until `line` closes after the last byte.
    const int fd = ::dup(line.descriptor());
    if (fd < 0) {
        std::fprintf(err, "pemvora decode: cannot read %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return 2;
    }
    return decodeLive(fd, path, feed, err);
}
#endif

}  // namespace

std::optional<int> decodeLiveLine(const std::string& name, const BytesSink& feed, std::FILE* err) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    if (::isatty(fd) == 0) {
        ::close(fd);
        return std::nullopt;
    }
#ifdef PEMVORA_QT_TOOLS
    ::close(fd);
    return decodeClaimedLine(name, feed, err);
#else
    return decodeLive(fd, name, feed, err);
#endif
}

void readStandardInputAsBytes() {}

std::FILE* openBytesFile(const std::string& path) {
    return std::fopen(path.c_str(), "rb");
}

}  // namespace pemvora::tools
