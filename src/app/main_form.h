#pragma once

#include <string>
#include <vector>

#include "platform/button.h"
#include "platform/check_box.h"
#include "platform/combo_box.h"
#include "platform/edit_box.h"
#include "platform/line_chart.h"
#include "platform/radio_box.h"
#include "platform/serial_port.h"
#include "platform/shape_box.h"
#include "platform/timer.h"

namespace pemvora::app {

// The main window's controls, named as in the window, with the values they hold once the window
// has been created. Labels are not here: the logic never touches them.
struct MainForm {
    MainForm();
    MainForm(const MainForm&) = delete;
    MainForm& operator=(const MainForm&) = delete;

    // Readings: volts, amperes, watts, ohms. Only the voltage box accepts typing.
    platform::EditBox 电压显示框{"0", platform::Typing::Accepted};
    platform::EditBox 电流显示框{"0"};
    platform::EditBox 功率显示框{"0"};
    platform::EditBox 电阻显示框{"0"};
    // Energy and charge totals, in Wh and Ah.
    platform::EditBox 瓦时显示框{"0"};
    platform::EditBox 安时显示框{"0"};
    // Elapsed-time clock.
    platform::EditBox 天数{"0"};
    platform::EditBox 小时{"0"};
    platform::EditBox 分钟{"0"};
    platform::EditBox 秒数{"0"};
    // Hidden: the frame buffer and the data stamp.
    platform::EditBox 临时转换框{"", platform::Typing::Accepted};
    platform::EditBox 串口数据更新时间{"", platform::Typing::Accepted};

    platform::ComboBox 串口号;
    platform::ComboBox 波特率;  // hidden, so always "2400"
    platform::CheckBox 记录数据选择框{0};
    platform::RadioBox 单选框1{1};  // 0-10 V chart preset
    platform::RadioBox 单选框2{0};  // 0-100 V chart preset
    platform::RadioGroup rangeButtons;

    platform::Button 按钮1{"打开串口"};
    platform::Button 按钮4{"关闭串口"};
    platform::Button 按钮2{"开始记时"};  // 记, not 计: see toggleStopwatch

    platform::Timer 时钟1{0};     // stopwatch
    platform::Timer 时钟2{1000};  // watchdog and log, ticking from creation
    platform::Timer 时钟3{0};     // chart sampling, while the port is open

    platform::ShapeBox 外形框1{0x00606060};  // status lamp, dark grey until the first open
    platform::SerialPort 端口1{5, 38400};

    // Two curves of 60 points on a 0..10 scale, as the window stores it (see loadChartSettings).
    platform::LineChart 曲线图控件1;
};

// "1" to "20", the port numbers the user can pick.
std::vector<std::string> portNumberItems();

}  // namespace pemvora::app
