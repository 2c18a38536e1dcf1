#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/window_texts.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/publisher.h"
#include "platform/serial_device.h"
#include "platform/timer.h"

namespace pemvora::app {

class MonitorRun;

// The platform objects one system and toolkit lend a run of the monitor: Qt's timers,
// QSerialPort and libmosquitto on Linux; the Win32 event loop's timers and the \\.\COM<n>
// reader on Windows; a test's virtual time, fake device and fake publisher. Everything is used on
// the thread of the binding's event loop.
class MonitorBinding {
public:
    MonitorBinding() = default;
    MonitorBinding(const MonitorBinding&) = delete;
    MonitorBinding& operator=(const MonitorBinding&) = delete;
    virtual ~MonitorBinding() = default;

    [[nodiscard]] virtual const platform::Clock& clock() const = 0;
    // The daily log's folder and the file operations on it.
    virtual platform::Files& files() = 0;
    virtual platform::SerialDevice& serial() = 0;

    // Where the daily log goes from now on, in place of the default folder. `dir` exists and is
    // absolute, so that the log's path says where it is.
    virtual void setLogDirectory(std::string dir) = 0;
    // Opens `devicePath` from now on whatever port number is chosen; empty: ports by number.
    virtual void pinDevice(std::string devicePath) = 0;
    // The device path the open line uses, or the one last tried.
    [[nodiscard]] virtual std::string devicePath() const = 0;
    // The name the reconnect's tries open once the port has been open: its /dev/serial/by-id/
    // name, or the link or path it was reached by. By default the device path.
    [[nodiscard]] virtual std::string stableDevicePath() const { return devicePath(); }

    // The whole of the file at `path` (a daily log read back), nullopt when it cannot be read.
    // By default the system's file.
    [[nodiscard]] virtual std::optional<std::string> readFile(const std::string& path) const;

    // Ticks `timer` by its period on the event loop until the driver is destroyed. The timer
    // must outlive the driver.
    virtual std::unique_ptr<platform::TimerDriver> driveTimer(platform::Timer& timer) = 0;

    // A client of the broker `connection` names. It connects, and reconnects after a failure,
    // on its own, and hands every change of the link to `onLink` on the event loop, never from
    // within this call. Destroying it sends what is queued and says goodbye.
    virtual std::unique_ptr<platform::Publisher> connect(
        const platform::BrokerConnection& connection,
        std::function<void(const platform::LinkEvent&)> onLink) = 0;
};

// The window of a run; a run without one (the headless logger) has none.
class MonitorView {
public:
    MonitorView() = default;
    MonitorView(const MonitorView&) = delete;
    MonitorView& operator=(const MonitorView&) = delete;
    virtual ~MonitorView() = default;

    // Builds the window, not yet on screen, over the run's form: during the start-up, after
    // the globals and the timers, before the window-created handler. Delivers no event.
    virtual void load(MonitorRun& run) = 0;
    // Switches the window's XP-like look on with colour scheme n (1 to 3), for the created
    // handler.
    virtual void setVisualStyle(int scheme) = 0;
    // Puts the window on screen, activated: the last step of the start-up.
    virtual void show() = 0;
    // An alarm was raised (once a raise, never at a clear): the window asks for the user's
    // attention beyond itself, its taskbar entry and a desktop notification that says `notice`.
    // It changes nothing in the window as drawn.
    virtual void alarmRaised(const AlarmNotice& notice) = 0;
};

}  // namespace pemvora::app
