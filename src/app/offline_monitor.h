#pragma once

#include "app/monitor.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/serial_device.h"

namespace pemvora::app {

// The monitor past its window-created handler with nothing of the outside world but the clock:
// no serial device, no files, and no timer driven, so nothing ticks and nothing is logged. For
// the tools that ask the form alone: decoding bytes handed to 端口1, listing the window's own
// texts. A run with a port, timers or a window starts through MonitorRun instead.
class OfflineMonitor {
public:
    OfflineMonitor() : monitor_(Services{clock_, device_, files_}) { monitor_.initMainWindow(); }

    Monitor& monitor() { return monitor_; }
    [[nodiscard]] const Monitor& monitor() const { return monitor_; }

private:
    platform::SystemClock clock_;
    platform::NoSerialDevice device_;
    platform::NoFiles files_;
    Monitor monitor_;
};

}  // namespace pemvora::app
