/*
 * Supplies the monitor with its platform objects on Windows. The log files start in a default
 * directory chosen from the portable and the documents folder, which setLogDirectory can replace;
 * the serial device and the timers share the caller's event loop. connect() ignores its arguments
 * and returns null.
 */
#include "app/win32/win32_binding.h"

#include "platform/path_text.h"
#include "platform/port_resolution.h"
#include "platform/win32/known_folders.h"

namespace pemvora::app::win32 {

namespace {

std::string defaultLogDirectory() {
    return platform::defaultLogDirectory(platform::textOf(platform::portableDirectory()),
                                         platform::textOf(platform::win32::documentsDirectory()));
}

}  // namespace

Win32Binding::Win32Binding(platform::win32::EventLoop& loop)
    : loop_(loop), files_(defaultLogDirectory()), serial_(loop) {}

std::unique_ptr<platform::TimerDriver> Win32Binding::driveTimer(platform::Timer& timer) {
    return std::make_unique<platform::win32::Win32TimerDriver>(loop_, timer);
}

std::unique_ptr<platform::Publisher> Win32Binding::connect(
    const platform::BrokerConnection& /*connection*/,
    std::function<void(const platform::LinkEvent&)> /*onLink*/) {
    return nullptr;
}

}  // namespace pemvora::app::win32
