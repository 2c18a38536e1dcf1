/*
 * Supplies bytes on Windows from a live COM port, or prepares standard input and files for reading
 * without text translation. For a live port, an event loop passes what arrives to the caller's
 * sink until a console event or the loss of the port quits it. The console handler finds that loop
 * through a single atomic pointer.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <charconv>
#include <cstdio>

#include "platform/win32/event_loop.h"
#include "platform/win32/serial_device.h"
#include "platform/win32/wide_text.h"
#include "tools/decode_input.h"

namespace pemvora::tools {
namespace {

constexpr int kMeterBaud = 2400;

// The loop a console control event (Ctrl-C, Ctrl-Break) ends; Windows runs the handler on a
// thread of its own.
std::atomic<platform::win32::EventLoop*> stoppableLoop{nullptr};

BOOL WINAPI onConsoleControl(DWORD /*event*/) {
    if (platform::win32::EventLoop* loop = stoppableLoop.load()) {
        loop->quit();
        return TRUE;
    }
    return FALSE;
}

// The port number of "COM<n>" (any case), or 0.
int comPortNumber(const std::string& name) {
    if (name.size() < 4 || (name[0] | 0x20) != 'c' || (name[1] | 0x20) != 'o' ||
        (name[2] | 0x20) != 'm') {
        return 0;
    }
    int number = 0;
    const char* end = name.data() + name.size();
    const auto [at, error] = std::from_chars(name.data() + 3, end, number);
    // Digits must fill the rest of the name: "com7" gives 7, while "COM7x" and "COM0" give 0, as
    // does a number too large for int.
    return error == std::errc() && at == end && number > 0 ? number : 0;
}

}  // namespace

std::optional<int> decodeLiveLine(const std::string& name, const BytesSink& feed, std::FILE* err) {
    const int port = comPortNumber(name);
    if (port == 0) {
        // No value means the name is not a COM port, unlike 2 for a port that fails to open.
        return std::nullopt;
    }
    platform::win32::EventLoop loop;
    platform::win32::Win32SerialDevice line(loop);
    if (const std::string problem = line.open(port, kMeterBaud); !problem.empty()) {
        std::fprintf(err, "pemvora decode: %s\n", problem.c_str());
        return 2;
    }
    line.onReceived = [&feed](std::span<const std::uint8_t> bytes) { feed(bytes); };
    line.onLost = [&](const std::string& /*reason*/) {
        std::fprintf(err, "pemvora decode: %s went away\n", name.c_str());
        loop.quit();
    };
    // Set before the handler is registered, so that an event quits the loop instead of falling
    // through to the default, which ends the process.
    stoppableLoop = &loop;
    ::SetConsoleCtrlHandler(&onConsoleControl, TRUE);
    loop.run();
    ::SetConsoleCtrlHandler(&onConsoleControl, FALSE);
    stoppableLoop = nullptr;
    line.close();
    return 0;
}

void readStandardInputAsBytes() {
    ::_setmode(::_fileno(stdin), _O_BINARY);
}

std::FILE* openBytesFile(const std::string& path) {
    return ::_wfopen(platform::win32::widen(path).c_str(), L"rb");
}

}  // namespace pemvora::tools
