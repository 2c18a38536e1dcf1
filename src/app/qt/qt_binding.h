#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/monitor_binding.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/port_resolution.h"
#include "platform/qt/qt_serial_device.h"

namespace pemvora::app::qt {

// The monitor's platform objects on Linux with Qt: the system clock, the daily log in its
// folder (beside the executable while that is writable and no installed program's, else in
// the documents folder's Pemvora), the serial device on QSerialPort, timers on QTimer and the
// broker's client on libmosquitto. The window and the headless logger both hand it to their
// MonitorRun. A Qt event loop must exist before it is built; a QCoreApplication is enough: nothing
// of it needs a display.
class QtBinding final : public MonitorBinding {
public:
    QtBinding();

    [[nodiscard]] const platform::Clock& clock() const override { return clock_; }
    platform::Files& files() override { return files_; }
    platform::SerialDevice& serial() override { return serial_; }
    void setLogDirectory(std::string dir) override { files_.setLogDirectory(std::move(dir)); }
    void pinDevice(std::string devicePath) override { serial_.pinDevice(std::move(devicePath)); }
    [[nodiscard]] std::string devicePath() const override { return serial_.devicePath(); }
    [[nodiscard]] std::string stableDevicePath() const override { return serial_.stablePath(); }
    std::unique_ptr<platform::TimerDriver> driveTimer(platform::Timer& timer) override;
    std::unique_ptr<platform::Publisher> connect(
        const platform::BrokerConnection& connection,
        std::function<void(const platform::LinkEvent&)> onLink) override;

    // This machine's host name, for the broker's default id.
    [[nodiscard]] static std::string hostName();

    // The device that port number n reaches now, or what is missing, for the port list's tip.
    [[nodiscard]] std::string describePort(int portNumber) const;

private:
    platform::SystemClock clock_;
    platform::SystemFiles files_;
    platform::qt::QtSerialDevice serial_;
    // The last look at the system's ports, for describePort().
    mutable std::optional<platform::PortSearch> search_;
    mutable std::chrono::steady_clock::time_point searchedAt_;
};

}  // namespace pemvora::app::qt
