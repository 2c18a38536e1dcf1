#include "app/qt/monitor_runtime.h"

#include <utility>

#include "platform/port_resolution.h"

namespace pemvora::app {

MonitorRuntime::MonitorRuntime(std::function<void(int scheme)> setVisualStyle)
    : monitor_(Services{clock_, serial_, files_, std::move(setVisualStyle)}) {}

MonitorRuntime::~MonitorRuntime() {
    shutDown();
}

void MonitorRuntime::startTimers() {
    timer1_ = std::make_unique<qt::QtTimerDriver>(monitor_.form.时钟1);
    timer2_ = std::make_unique<qt::QtTimerDriver>(monitor_.form.时钟2);
    timer3_ = std::make_unique<qt::QtTimerDriver>(monitor_.form.时钟3);
}

void MonitorRuntime::shutDown() {
    timer1_.reset();
    timer2_.reset();
    timer3_.reset();
    monitor_.form.端口1.stop();
}

std::string MonitorRuntime::describePort(int portNumber) const {
    const platform::PortSearch search = qt::systemPortSearch();
    const std::string device = platform::resolvePort(portNumber, search);
    return device.empty() ? platform::noSuchPortReason(portNumber, search) : device;
}

}  // namespace pemvora::app
