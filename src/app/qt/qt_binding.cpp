/*
 * Supplies a monitor run with its platform objects under Qt: the log files, a driver for a timer
 * and the broker's publisher. The default log folder is worked out once, in the constructor.
 * describePort() is const but keeps its last port search between calls, in mutable fields.
 */
#include "app/qt/qt_binding.h"

#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QSysInfo>
#include <utility>

#include "platform/files.h"
#include "platform/mqtt/mosquitto_publisher.h"
#include "platform/port_resolution.h"
#include "platform/qt/qt_conversions.h"
#include "platform/qt/timer_driver.h"

namespace pemvora::app::qt {

namespace {

std::string defaultLogDirectory() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return platform::defaultLogDirectory(platform::portableDirectory().string(),
                                         QFile::encodeName(documents).toStdString());
}

}  // namespace

QtBinding::QtBinding() : files_(defaultLogDirectory()) {}

std::unique_ptr<platform::TimerDriver> QtBinding::driveTimer(platform::Timer& timer) {
    return std::make_unique<platform::qt::QtTimerDriver>(timer);
}

std::unique_ptr<platform::Publisher> QtBinding::connect(
    const platform::BrokerConnection& connection,
    std::function<void(const platform::LinkEvent&)> onLink) {
    return std::make_unique<platform::mqtt::MosquittoPublisher>(connection, std::move(onLink));
}

std::string QtBinding::hostName() {
    return platform::qt::toStdString(QSysInfo::machineHostName());
}

std::string QtBinding::describePort(int portNumber) const {
    // One look at the system's ports serves all the tips of one drop-down of the list.
    constexpr auto kFresh = std::chrono::milliseconds(500);
    const auto now = std::chrono::steady_clock::now();
    // A search made at 0 ms still answers at 500 ms and is replaced on the first call after that.
    // The steady clock keeps a change of the system time from stretching its life.
    if (!search_ || now - searchedAt_ > kFresh) {
        search_ = platform::qt::systemPortSearch();
        searchedAt_ = now;
    }
    const std::string device = platform::resolvePort(portNumber, *search_);
    // The reason comes from the same search that failed to resolve the port.
    return device.empty() ? platform::noSuchPortReason(portNumber, *search_) : device;
}

}  // namespace pemvora::app::qt
