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

MonitorRuntime::MonitorRuntime(std::function<void(int scheme)> setVisualStyle)
    : files_(defaultLogDirectory()),
      monitor_(Services{clock_, serial_, files_, std::move(setVisualStyle)}) {}

MonitorRuntime::~MonitorRuntime() {
    shutDown();
}

void MonitorRuntime::start(const std::function<void()>& loadView) {
    monitor_.createGlobals();
    timer1_ = std::make_unique<platform::qt::QtTimerDriver>(monitor_.form.时钟1);
    timer2_ = std::make_unique<platform::qt::QtTimerDriver>(monitor_.form.时钟2);
    timer3_ = std::make_unique<platform::qt::QtTimerDriver>(monitor_.form.时钟3);
    reconnectTimer_ =
        std::make_unique<platform::qt::QtTimerDriver>(monitor_.portReconnect().timer());
    if (loadView) {
        loadView();
    }
    monitor_.initMainWindow();
}

void MonitorRuntime::shutDown() {
    timer1_.reset();
    timer2_.reset();
    timer3_.reset();
    reconnectTimer_.reset();
    monitor_.form.端口1.stop();
    // After the port, so that the broker's last word from us is "offline".
    brokerSubscription_.reset();
    broker_.reset();
}

void MonitorRuntime::enablePublishing(PublishingSetup setup) {
    broker_ = std::make_unique<MeterBroker>(monitor_, clock_, std::move(setup));
    brokerSubscription_ = broker_->changed.subscribe([this] { publishingChanged.notify(); });
    publishingChanged.notify();
}

void MonitorRuntime::reportPublishingProblem(std::string problem) {
    publishingProblem_ = std::move(problem);
    publishingChanged.notify();
}

std::string MonitorRuntime::publishingStatus() const {
    return broker_ ? broker_->status() : publishingProblem_;
}

void MonitorRuntime::exit() {
    if (exited_) {
        return;
    }
    exited_ = true;
    shutDown();
    monitor_.releaseGlobals();
}

std::string MonitorRuntime::dailyLogPath() const {
    return history::dailyLogPath(clock_, files_);
}

std::string MonitorRuntime::describePort(int portNumber) const {
    // One look at the system's ports serves all the tips of one drop-down of the list.
    constexpr auto kFresh = std::chrono::milliseconds(500);
    const auto now = std::chrono::steady_clock::now();
    if (!search_ || now - searchedAt_ > kFresh) {
        search_ = platform::qt::systemPortSearch();
        searchedAt_ = now;
    }
    const std::string device = platform::resolvePort(portNumber, *search_);
    return device.empty() ? platform::noSuchPortReason(portNumber, *search_) : device;
}

}  // namespace pemvora::app::qt
