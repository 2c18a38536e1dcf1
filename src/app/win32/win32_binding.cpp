#include "app/win32/win32_binding.h"

#include <stdexcept>

#include "platform/port_resolution.h"
#include "platform/win32/known_folders.h"
#include "platform/win32/wide_text.h"

namespace pemvora::app::win32 {
namespace {

std::string defaultLogDirectory() {
    // UTF-8 inside the program, never the ANSI code page that path::string() would use.
    return platform::defaultLogDirectory(
        platform::win32::narrow(platform::executableDirectory().wstring()),
        platform::win32::narrow(platform::win32::documentsDirectory().wstring()));
}

}  // namespace

Win32Binding::Win32Binding() : files_(defaultLogDirectory()) {}

std::string Win32Binding::AbsentSerialDevice::open(int portNumber, int /*baudRate*/) {
    return "COM" + std::to_string(portNumber) + ": this Windows build cannot open serial ports yet";
}

std::unique_ptr<platform::TimerDriver> Win32Binding::driveTimer(platform::Timer& timer) {
    return std::make_unique<Win32TimerDriver>(timers_, timer);
}

std::unique_ptr<platform::Publisher> Win32Binding::connect(
    const platform::BrokerConnection& /*connection*/,
    std::function<void(const platform::LinkEvent&)> /*onLink*/) {
    throw std::logic_error("publishing to a broker is not built for Windows");
}

}  // namespace pemvora::app::win32
