#pragma once

#include <cstdint>

#include "meter/frame_assembler.h"
#include "meter/port_control.h"
#include "platform/timer.h"

namespace pemvora::meter {

// Milliseconds between two tries to open the port again.
inline constexpr int kReconnectPeriodMs = 2000;

// How the port fared in this run.
struct PortTally {
    std::int64_t losses = 0;   // the open port went away
    std::int64_t reopens = 0;  // a successful open after the port had been open before
};

// Keeps the meter's port open when asked to: after a failed open or a loss it opens the port
// again every 2 s (reopenMeterPort: the port number of the last open, and once that port has
// been open only the device it reached, never another that the number reaches meanwhile),
// until an open succeeds or 按钮4 closes the port. Off, it only counts, and the port stays as the
// buttons leave it. A reopened port starts with a new frame (the try forgets the frame in
// progress), so no frame begun before the loss is ever completed by bytes after it.
class PortReconnect {
public:
    PortReconnect(const PortControls& controls, MeterGlobals& globals)
        : controls_(controls), globals_(globals) {}
    PortReconnect(const PortReconnect&) = delete;
    PortReconnect& operator=(const PortReconnect&) = delete;

    // Reconnecting is off at first. Switching it off stops a pending try.
    void setEnabled(bool enabled);
    [[nodiscard]] bool enabled() const { return enabled_; }

    // The tries' timer: 0 while no try is pending, kReconnectPeriodMs while one is. A driver
    // ticks it; its tick handler is retry().
    platform::Timer& timer() { return timer_; }

    // After 按钮1's click handler: a failed open starts the tries, a successful one ends them.
    void afterOpen();
    // After 按钮4's click handler: no more tries.
    void afterClose();
    // After the handler of 端口1's loss: the tries start.
    void afterLoss();
    // Tick handler of timer(): one try.
    void retry();

    [[nodiscard]] const PortTally& tally() const { return tally_; }

private:
    PortControls controls_;
    MeterGlobals& globals_;
    platform::Timer timer_{0};
    bool enabled_ = false;
    bool everOpened_ = false;
    PortTally tally_;
};

}  // namespace pemvora::meter
