#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/monitor_binding.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/win32/event_loop.h"
#include "platform/win32/serial_device.h"

namespace pemvora::app::win32 {

// The monitor's platform objects on Windows: the system clock, the daily log in its folder
// (beside the .exe while that is writable and not under Program Files, else in
// Documents\Pemvora), the serial line \\.\COM<n> read on a thread of its own, and timers on
// the event loop, which must outlive it. This build publishes nowhere.
class Win32Binding final : public MonitorBinding {
public:
    explicit Win32Binding(platform::win32::EventLoop& loop);

    [[nodiscard]] const platform::Clock& clock() const override { return clock_; }
    platform::Files& files() override { return files_; }
    platform::SerialDevice& serial() override { return serial_; }
    void setLogDirectory(std::string dir) override { files_.setLogDirectory(std::move(dir)); }
    void pinDevice(std::string devicePath) override { serial_.pinDevice(std::move(devicePath)); }
    [[nodiscard]] std::string devicePath() const override { return serial_.devicePath(); }
    std::unique_ptr<platform::TimerDriver> driveTimer(platform::Timer& timer) override;
    // Never asked for: no run of this build publishes (pemvora log refuses --mqtt). Null.
    std::unique_ptr<platform::Publisher> connect(
        const platform::BrokerConnection& connection,
        std::function<void(const platform::LinkEvent&)> onLink) override;

private:
    platform::win32::EventLoop& loop_;
    platform::SystemClock clock_;
    platform::SystemFiles files_;
    platform::win32::Win32SerialDevice serial_;
};

}  // namespace pemvora::app::win32
