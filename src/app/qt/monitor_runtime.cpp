/*
 * Builds the monitor over its clock, serial device and log files, and drives the form's three
 * timers between startTimers() and shutDown(). Path and port questions are answered on demand, the
 * latter from a briefly kept search of the system's ports.
 */
#include "app/qt/monitor_runtime.h"

#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <utility>

#include "history/housekeeping.h"
#include "platform/files.h"
#include "platform/port_resolution.h"

namespace pemvora::app::qt {

namespace {

std::string defaultLogDirectory() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return platform::defaultLogDirectory(platform::executableDirectory().string(),
                                         QFile::encodeName(documents).toStdString());
}

}  // namespace

// monitor_ is declared after the services it is given, so they are constructed before it and
// destroyed after it.
MonitorRuntime::MonitorRuntime(std::function<void(int scheme)> setVisualStyle)
    : files_(defaultLogDirectory()),
      monitor_(Services{clock_, serial_, files_, std::move(setVisualStyle)}) {}

MonitorRuntime::~MonitorRuntime() {
    shutDown();
}

void MonitorRuntime::startTimers() {
    timer1_ = std::make_unique<platform::qt::QtTimerDriver>(monitor_.form.时钟1);
    timer2_ = std::make_unique<platform::qt::QtTimerDriver>(monitor_.form.时钟2);
    timer3_ = std::make_unique<platform::qt::QtTimerDriver>(monitor_.form.时钟3);
}

void MonitorRuntime::shutDown() {
    // Resetting an empty pointer does nothing, so this may run before startTimers() and again from
    // the destructor.
    timer1_.reset();
    timer2_.reset();
    timer3_.reset();
    monitor_.form.端口1.stop();
}

std::string MonitorRuntime::dailyLogPath() const {
    return history::dailyLogPath(clock_, files_);
}

std::string MonitorRuntime::describePort(int portNumber) const {
    // One look at the system's ports serves all the tips of one drop-down of the list.
    constexpr auto kFresh = std::chrono::milliseconds(500);
    const auto now = std::chrono::steady_clock::now();
    // The age counts from the last search, not the last question: after a search at 0 ms, a tip at
    // 300 ms reuses it and one at 600 ms searches again.
    if (!search_ || now - searchedAt_ > kFresh) {
        search_ = platform::qt::systemPortSearch();
        searchedAt_ = now;
    }
    const std::string device = platform::resolvePort(portNumber, *search_);
    // An empty device means the number reaches none; the reason comes from the same search, so
    // both answers agree.
    return device.empty() ? platform::noSuchPortReason(portNumber, *search_) : device;
}

}  // namespace pemvora::app::qt
