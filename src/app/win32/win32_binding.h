#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/monitor_binding.h"
#include "app/win32/timer_driver.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/serial_device.h"

namespace pemvora::app::win32 {

// The monitor's platform objects on Windows: the system clock, the daily log in its folder
// (beside the executable while that is writable, else in Documents\Pemvora), timers on
// SetTimer. The serial line is not there yet: every open fails and says so. Publishing to a
// broker is not there either: the window's run plan never asks for it on Windows.
class Win32Binding final : public MonitorBinding {
public:
    Win32Binding();

    [[nodiscard]] const platform::Clock& clock() const override { return clock_; }
    platform::Files& files() override { return files_; }
    platform::SerialDevice& serial() override { return serial_; }
    void setLogDirectory(std::string dir) override { files_.setLogDirectory(std::move(dir)); }
    void pinDevice(std::string devicePath) override { pinned_ = std::move(devicePath); }
    [[nodiscard]] std::string devicePath() const override { return pinned_; }
    std::unique_ptr<platform::TimerDriver> driveTimer(platform::Timer& timer) override;
    std::unique_ptr<platform::Publisher> connect(
        const platform::BrokerConnection& connection,
        std::function<void(const platform::LinkEvent&)> onLink) override;

private:
    // No serial line on Windows yet: every open fails with this reason.
    class AbsentSerialDevice final : public platform::SerialDevice {
    public:
        std::string open(int portNumber, int baudRate) override;
        void close() override {}
    };

    platform::SystemClock clock_;
    platform::SystemFiles files_;
    AbsentSerialDevice serial_;
    std::string pinned_;
    TimerWindow timers_;
};

}  // namespace pemvora::app::win32
