/*
 * Builds the meter's controls around a fake serial device so that port tests run without hardware
 * or real waiting. Bytes from the device reach the assembler through the port's data event, and
 * virtual time drives the chart timer. The open button's code and the assembler are given the same
 * boxes and globals, so a test acts through open() or the device and reads the outcome from the
 * members.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include "meter/frame_assembler.h"
#include "meter/port_control.h"
#include "platform/testing/fake_serial_device.h"
#include "platform/testing/virtual_time.h"

namespace pemvora::meter {

// The open and close buttons over a fake device, with the decoder on the port's data event, as
// the program wires them.
class PortFixture : public ::testing::Test {
protected:
    PortFixture() {
        port.attach(device);
        port.onData = [this](int byte) { assembler(byte); };
        // A derived fixture that assigns onLost again replaces this handler, so its own must call
        // showPortLost too.
        port.onLost = [this] { showPortLost(controls); };
        chartTimer.onTick = [this] { ++chartTicks; };
        time.drive(chartTimer);
    }

    void open() { openMeterPort(controls, globals); }
    // Takes the number shown in the box, from 1 up, while select() counts from 0: pickPort(3)
    // selects index 2, the item "3".
    void pickPort(std::size_t number) { portBox.select(number - 1); }

    // Must stay above assembler, whose initializer calls time.clock(): members are built in
    // declaration order.
    testing::VirtualTime time{{2024, 3, 15, 14, 30, 0}};
    testing::FakeSerialDevice device;
    platform::ComboBox portBox{{"1", "2", "3", "4", "5"}};
    platform::ComboBox baudBox{{"2400", "fast"}};
    platform::SerialPort port{5, 38400};
    platform::ShapeBox lamp{0x00606060};
    platform::Timer chartTimer{0};
    platform::EditBox voltage{"0"};
    platform::EditBox current{"0"};
    platform::EditBox power{"0"};
    platform::EditBox resistance{"0"};
    platform::EditBox buffer{""};
    platform::EditBox stamp{""};
    MeterGlobals globals;
    PortControls controls{.串口号 = portBox,
                          .波特率 = baudBox,
                          .端口1 = port,
                          .外形框1 = lamp,
                          .时钟3 = chartTimer,
                          .电压显示框 = voltage,
                          .电流显示框 = current,
                          .功率显示框 = power,
                          .电阻显示框 = resistance,
                          .临时转换框 = buffer};
    MeterFrameAssembler assembler{MeterControls{.临时转换框 = buffer,
                                                .串口数据更新时间 = stamp,
                                                .电压显示框 = voltage,
                                                .电流显示框 = current,
                                                .功率显示框 = power,
                                                .电阻显示框 = resistance},
                                  globals, time.clock()};
    int chartTicks = 0;
};

}  // namespace pemvora::meter
