#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/monitor.h"
#include "app/qt/meter_broker.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/notifier.h"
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

    // The monitor's start-up, the one sequence of the window and of the headless logger: fresh
    // globals; the three timers and the reconnect's driven by their periods (时钟2 runs from
    // here on, its first tick a full second later, once the event loop runs); then `loadView`,
    // where a window builds its widgets over the form; then the window-created handler. No tick,
    // click or byte is handled before that handler: nothing here runs the event loop. A service of
    // the monitor's own starts here, once for both. Call it once.
    void start(const std::function<void()>& loadView = {});

    // From now on a failed open or a lost port is tried again every 2 s until it opens (or the
    // port is closed by hand), keeping the stopwatch, the totals and the daily log going.
    void enableReconnect() { monitor_.portReconnect().setEnabled(true); }

    // Stops the timers and the port for good: after it no tick and no data event arrives. A
    // broker hears the meter go offline and a goodbye (waiting for that at most 2 s).
    void shutDown();

    // The exit routine: shutDown(), then the global arrays are released. Harmless twice.
    void exit();

    // Publishes the meter to the broker of `setup` from the first open of the port on, until
    // shutDown(). Call it once, before the event loop runs.
    void enablePublishing(PublishingSetup setup);
    // Publishing was asked for but cannot start (a setting that does not parse): `problem`
    // stands in the publishing status.
    void reportPublishingProblem(std::string problem);
    // The broker link as a line for people; empty when nothing is published.
    [[nodiscard]] std::string publishingStatus() const;
    // Raised when publishingStatus() changes.
    platform::Notifier publishingChanged;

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
    // The name the reconnect's tries open, once the port has been open (see
    // QtSerialDevice::stablePath).
    [[nodiscard]] const std::string& stableDevicePath() const { return serial_.stablePath(); }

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
    std::unique_ptr<platform::qt::QtTimerDriver> reconnectTimer_;

    std::unique_ptr<MeterBroker> broker_;
    platform::Notifier::Subscription brokerSubscription_;
    std::string publishingProblem_;
    // The last look at the system's ports, for describePort().
    mutable std::optional<platform::PortSearch> search_;
    mutable std::chrono::steady_clock::time_point searchedAt_;
    bool exited_ = false;
};

}  // namespace pemvora::app::qt
