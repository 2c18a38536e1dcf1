#pragma once

#include "app/main_form.h"
#include "history/housekeeping.h"
#include "history/stopwatch.h"
#include "chart/curves.h"
#include "meter/frame_assembler.h"
#include "meter/port_control.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/serial_device.h"

namespace pemvora::app {

// What the program asks of the outside world.
struct Services {
    const platform::Clock& clock;
    platform::SerialDevice& serial;
    platform::Files& files;  // the daily log beside the executable
};

// The whole program without its window: the main form, every subsystem's globals and handlers,
// and the table that binds the form's events to them. The Qt view, the headless tools and the
// tests all run this same object.
class Monitor {
  public:
    explicit Monitor(Services services);
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    // The window-created handler: runs once, before any tick, click or data event.
    void initMainWindow();

    MainForm form;
    meter::MeterGlobals meterGlobals;
    history::HistoryGlobals historyGlobals;
    chart::ChartGlobals chartGlobals;

  private:
    void bindEvents();
    [[nodiscard]] meter::PortControls portControls();

    Services services_;
    meter::MeterFrameAssembler frameAssembler_;
    history::StopwatchControls stopwatchControls_;
    history::HousekeepingControls housekeepingControls_;
    chart::ChartControls chartControls_;
};

}  // namespace pemvora::app
