#pragma once

#include "meter/frame_assembler.h"
#include "platform/color.h"
#include "platform/combo_box.h"
#include "platform/edit_box.h"
#include "platform/serial_port.h"
#include "platform/shape_box.h"
#include "platform/timer.h"

namespace pemvora::meter {

// The status lamp's colours: open, failed or lost, closed.
inline constexpr platform::Color kLampOpen = platform::kGreen;
inline constexpr platform::Color kLampFailed = platform::kRed;
inline constexpr platform::Color kLampClosed = platform::kGrey;

// Milliseconds between chart samples while the port is open.
inline constexpr int kChartPeriodMs = 1000;

// The controls the open and close buttons use.
struct PortControls {
    platform::ComboBox& 串口号;  // n of COM<n>, "1" to "20"
    platform::ComboBox& 波特率;  // hidden: always "2400"
    platform::SerialPort& 端口1;
    platform::ShapeBox& 外形框1;  // status lamp
    platform::Timer& 时钟3;       // chart sampling
    platform::EditBox& 电压显示框;
    platform::EditBox& 电流显示框;
    platform::EditBox& 功率显示框;
    platform::EditBox& 电阻显示框;
    platform::EditBox& 临时转换框;  // frame buffer
};

// Click handler of 按钮1 ("打开串口"): (re)opens 端口1 with the chosen port and baud rate and
// shows the outcome on the lamp; a successful open starts the chart timer. A failure leaves the
// timer as it was; the port keeps the reason, which the lamp's tooltip shows.
void openMeterPort(const PortControls& controls, MeterGlobals& globals);

// A try of the reconnect: as openMeterPort with the port number and baud rate of the last open,
// opening again only the device that open reached (SerialPort::restart).
void reopenMeterPort(const PortControls& controls, MeterGlobals& globals);

// Click handler of 按钮4 ("关闭串口"): closes the port, stops the chart timer, sets the four
// readings to "0", empties the frame buffer and greys the lamp. Harmless when closed.
void closeMeterPort(const PortControls& controls);

// Handler of 端口1's loss: the platform has already stopped the dead port; the lamp turns red
// as after a failed open. The chart timer keeps ticking, so the chart shows the readings fall
// to "0" once the watchdog clears them.
void showPortLost(const PortControls& controls);

}  // namespace pemvora::meter
