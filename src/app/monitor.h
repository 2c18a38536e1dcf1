#pragma once

#include <functional>

#include "app/main_form.h"
#include "chart/curves.h"
#include "history/housekeeping.h"
#include "history/stopwatch.h"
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
    platform::Files& files;  // the daily log in its folder
    // Switches the window's XP-like look on with colour scheme n (1 to 3); none without a window.
    std::function<void(int scheme)> setVisualStyle = {};
};

// The colour scheme of the XP-like look: blue-grey frames, RGB(123,158,189).
inline constexpr int kVisualStyleScheme = 1;

// The whole program without its window: the main form, every subsystem's globals and handlers,
// and the table that binds the form's events to them. The Qt view, the headless tools and the
// tests all run this same object.
class Monitor {
public:
    explicit Monitor(const Services& services);
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    // Start-up, before the window's controls are loaded: fresh global arrays (empty curve
    // table, both scroll cells 0).
    void createGlobals();
    // The exit routine, run once after the last window is gone: releases the global arrays.
    void releaseGlobals();

    // The window-created handler: runs once, before any tick, click or data event. Zeroes the
    // totals and the frame byte count, switches the visual style on and sets up the chart.
    void initMainWindow();

    MainForm form;
    meter::MeterGlobals meterGlobals;
    history::HistoryGlobals historyGlobals;
    chart::ChartGlobals chartGlobals;

private:
    void bindEvents();

    Services services_;
    meter::MeterFrameAssembler frameAssembler_;
    meter::PortControls portControls_;
    history::StopwatchControls stopwatchControls_;
    history::HousekeepingControls housekeepingControls_;
    chart::ChartControls chartControls_;
};

}  // namespace pemvora::app
