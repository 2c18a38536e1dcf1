#include "platform/win32/serial_device.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/port_resolution.h"
#include "platform/serial_line_failure.h"
#include "platform/win32/wide_text.h"

namespace pemvora::platform::win32 {

namespace {

// A read waits at most this long for a first byte. Windows returns as soon as one is there;
// wine waits the whole time (measured: 21 ms late at 20 ms). It bounds how long a close waits for
// the reader, and how late wine hands bytes on.
constexpr DWORD kReadWaitMs = 20;
// How often a silent line asks whether its device is still listed.
constexpr auto kPresenceCheck = std::chrono::seconds(1);

// Whether Windows still lists the device `dosName` ("COM7"): a USB adapter that was pulled
// is gone from the list while its handle still reads nothing.
bool isListed(const std::wstring& dosName) {
    std::array<wchar_t, 512> target{};
    return ::QueryDosDeviceW(dosName.c_str(), target.data(), static_cast<DWORD>(target.size())) >
               0 ||
           ::GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

}  // namespace

Win32SerialDevice::~Win32SerialDevice() {
    close();
}

std::string Win32SerialDevice::open(int portNumber, int baudRate) {
    return openDevice(pinned_.empty() ? portLinkName(portNumber) : pinned_, baudRate);
}

std::string Win32SerialDevice::openDevice(const std::string& name, int baudRate) {
    close();
    device_ = name;
    // No line runs at such a rate: the device is not touched.
    if (std::string problem = baudRateProblem(baudRate, name); !problem.empty()) {
        return problem;
    }
    const std::wstring dosName = widen(name);
    // Without the \\.\ prefix only COM1 to COM9 would be found.
    const std::wstring path = L"\\\\.\\" + dosName;
    // Read and write as the meter's line was always opened, though nothing is ever sent; no
    // sharing, so that Windows refuses the line to a second program.
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        switch (error) {
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND:
                return "no such device: " + name;
            case ERROR_ACCESS_DENIED:
            case ERROR_SHARING_VIOLATION:
                return "in use by another program: " + name;
            default:
                return "cannot open " + name + ": " + windowsError(error).message();
        }
    }
    DCB line{};
    line.DCBlength = sizeof line;
    if (::GetCommState(handle, &line) == 0) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(handle);
        // The driver of a device that is no serial line knows no such request (wine: the handle
        // is no line's).
        if (error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
            error == ERROR_INVALID_HANDLE) {
            return "not a serial device: " + name;
        }
        return lineStepFailure(LineStep::ReadSettings, name, baudRate,
                               windowsError(error).message());
    }
    line.BaudRate = static_cast<DWORD>(baudRate);
    line.ByteSize = 8;
    line.Parity = NOPARITY;
    line.StopBits = ONESTOPBIT;
    line.fBinary = TRUE;
    line.fParity = FALSE;
    line.fOutxCtsFlow = FALSE;
    line.fOutxDsrFlow = FALSE;
    line.fDsrSensitivity = FALSE;
    line.fOutX = FALSE;
    line.fInX = FALSE;
    line.fNull = FALSE;
    line.fAbortOnError = FALSE;
    line.fRtsControl = RTS_CONTROL_ENABLE;  // DTR stays as the driver left it
    // Each read returns as soon as a byte is there, or after kReadWaitMs with none.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    timeouts.ReadTotalTimeoutConstant = kReadWaitMs;
    // The driver refuses a rate it does not offer as it refuses any other setting: the
    // system's reason says which.
    if (::SetCommState(handle, &line) == 0) {
        const std::error_code error = lastWindowsError();
        ::CloseHandle(handle);
        return lineStepFailure(LineStep::ApplySettings, name, baudRate, error.message());
    }
    if (::SetCommTimeouts(handle, &timeouts) == 0) {
        const std::error_code error = lastWindowsError();
        ::CloseHandle(handle);
        return lineStepFailure(LineStep::SetTimeouts, name, baudRate, error.message());
    }
    ::PurgeComm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR);

    line_ = std::make_shared<Line>();
    line_->handle = handle;
    self_ = std::make_shared<Win32SerialDevice*>(this);
    reader_ = std::thread(&Win32SerialDevice::read, std::ref(loop_), line_, dosName,
                          std::weak_ptr<Win32SerialDevice*>(self_));
    return {};
}

void Win32SerialDevice::close() {
    self_.reset();  // what the reader still hands in is dropped
    if (line_) {
        line_->closing = true;
        ::CancelIoEx(line_->handle, nullptr);
    }
    if (reader_.joinable()) {
        reader_.join();  // within one read's wait
    }
    if (line_) {
        ::CloseHandle(line_->handle);
        line_.reset();
    }
}

void Win32SerialDevice::lose() {
    close();
    if (onLost) {
        onLost("device lost");
    }
}

void Win32SerialDevice::read(EventLoop& loop, const std::shared_ptr<Line>& line,
                             const std::wstring& dosName,
                             const std::weak_ptr<Win32SerialDevice*>& owner) {
    // Runs on the loop's thread: hands over while the line that read them is still open.
    const auto handOver = [&loop, owner](std::function<void(Win32SerialDevice&)> work) {
        loop.post([owner, work = std::move(work)] {
            if (const std::shared_ptr<Win32SerialDevice*> device = owner.lock()) {
                work(**device);
            }
        });
    };
    std::array<std::uint8_t, 256> buffer{};
    // Only a name that was listed at the open can go from the list. Wine lists no port that its
    // prefix maps to a device by a link (QueryDosDeviceW fails with error 2 while the line
    // reads); a line of its that hangs up fails ClearCommError instead.
    const bool listedAtOpen = isListed(dosName);
    auto lastCheck = std::chrono::steady_clock::now();
    while (!line->closing) {
        DWORD got = 0;
        if (::ReadFile(line->handle, buffer.data(), static_cast<DWORD>(buffer.size()), &got,
                       nullptr) == 0) {
            // A pulled adapter fails its reads (access denied, aborted, a device error).
            if (!line->closing) {
                handOver([](Win32SerialDevice& device) { device.lose(); });
            }
            return;
        }
        if (got > 0) {
            std::vector<std::uint8_t> bytes(buffer.begin(), buffer.begin() + got);
            handOver([bytes = std::move(bytes)](Win32SerialDevice& device) {
                if (device.onReceived) {
                    device.onReceived(bytes);
                }
            });
            continue;
        }
        // Nothing within the wait: a quiet meter, or a device that went away without an error.
        const auto now = std::chrono::steady_clock::now();
        if (now - lastCheck < kPresenceCheck) {
            continue;
        }
        lastCheck = now;
        DWORD errors = 0;
        COMSTAT status{};
        if (::ClearCommError(line->handle, &errors, &status) == 0 ||
            (listedAtOpen && !isListed(dosName))) {
            if (!line->closing) {
                handOver([](Win32SerialDevice& device) { device.lose(); });
            }
            return;
        }
    }
}

}  // namespace pemvora::platform::win32
