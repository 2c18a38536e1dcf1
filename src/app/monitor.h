#pragma once

#include "app/main_form.h"
#include "meter/frame_assembler.h"
#include "meter/port_control.h"
#include "platform/clock.h"
#include "platform/serial_device.h"

namespace pemvora::app {

// What the program asks of the outside world.
struct Services {
    const platform::Clock& clock;
    platform::SerialDevice& serial;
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

private:
    void bindEvents();
    [[nodiscard]] meter::PortControls portControls();

    Services services_;
    meter::MeterFrameAssembler frameAssembler_;
};

}  // namespace pemvora::app
