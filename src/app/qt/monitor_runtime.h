#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/monitor.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/port_resolution.h"
#include "platform/qt/qt_serial_device.h"
#include "platform/qt/timer_driver.h"

namespace pemvora::app::qt {

// The monitor on the real world: the system clock, the daily log in its folder (beside the
// executable while that is writable, else in the documents folder's Pemvora), the serial
// device on QSerialPort, and the three timers on QTimer. The window and the headless
// logger both run it on a Qt event loop, which must exist before it is built; a
// QCoreApplication is enough; nothing of it needs a display.
class MonitorRuntime {
public:
    // `setVisualStyle` switches the window's look on (platform::qt::setVisualStyle, which needs a
    // QApplication); without it, as headless, the created handler styles nothing.
    explicit MonitorRuntime(std::function<void(int scheme)> setVisualStyle = {});
    ~MonitorRuntime();
    MonitorRuntime(const MonitorRuntime&) = delete;
    MonitorRuntime& operator=(const MonitorRuntime&) = delete;

    // Starts driving 时钟1, 时钟2 and 时钟3 by their periods. 时钟2 runs from here on; its
    // first tick comes a full second later, once the event loop runs.
    void startTimers();

    // Stops the timers and the port for good: after it no tick and no data event arrives.
    void shutDown();

    // The device that port number n reaches now, or what is missing, for the port list's tip.
    [[nodiscard]] std::string describePort(int portNumber) const;

    // Where the daily log goes from now on, in place of the default folder. `dir` should exist
    // (platform::prepareLogDirectory) and be absolute, so that the log's path says where it is.
    void setLogDirectory(std::string dir) { files_.setLogDirectory(std::move(dir)); }

    // Opens `devicePath` from now on whatever port number is chosen; empty: ports by number.
    void pinDevice(std::string devicePath) { serial_.pinDevice(std::move(devicePath)); }

    // The full path of the daily log that a tick would write now.
    [[nodiscard]] std::string dailyLogPath() const;

    // The device path the open line uses, or the one last tried.
    [[nodiscard]] const std::string& devicePath() const { return serial_.devicePath(); }

    Monitor& monitor() { return monitor_; }
    [[nodiscard]] const platform::Clock& clock() const { return clock_; }
    [[nodiscard]] const platform::Files& files() const { return files_; }

private:
    platform::SystemClock clock_;
    platform::PosixFiles files_;
    platform::qt::QtSerialDevice serial_;
    Monitor monitor_;
    std::unique_ptr<platform::qt::QtTimerDriver> timer1_;
    std::unique_ptr<platform::qt::QtTimerDriver> timer2_;
    std::unique_ptr<platform::qt::QtTimerDriver> timer3_;
    // The last look at the system's ports, for describePort().
    mutable std::optional<platform::PortSearch> search_;
    mutable std::chrono::steady_clock::time_point searchedAt_;
};

}  // namespace pemvora::app::qt
