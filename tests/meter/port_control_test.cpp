/*
 * Checks opening, closing and losing the meter's serial port against a fake device and virtual
 * time, so that no hardware or real waiting is involved. The fixture passes bytes from the device
 * through the port into a real frame assembler, which writes the same boxes and globals that the
 * port functions clear or reset. A test can therefore follow an action on the port through to the
 * readings, the lamp colour and the ticks of the chart timer. Timer callbacks run only when a test
 * advances the time.
 */
#include "meter/port_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/fake_serial_device.h"
#include "platform/testing/hex.h"
#include "platform/testing/virtual_time.h"

namespace pemvora::meter {
namespace {

using testing::hexBytes;

// The open and close buttons over a fake device, with the decoder on the port's data event, as
// the program wires them.
class PortControlTest : public ::testing::Test {
protected:
    PortControlTest() {
        // The port reaches the fake through this attachment, so it has to be in place before a
        // test opens the port.
        port.attach(device);
        port.onData = [this](int byte) { assembler(byte); };
        port.onLost = [this] { showPortLost(controls); };
        chartTimer.onTick = [this] { ++chartTicks; };
        time.drive(chartTimer);
    }

    void open() { openMeterPort(controls, globals); }
    // Port numbers count from 1 and list positions from 0: pickPort(3) selects position 2, whose
    // text is "3".
    void pickPort(std::size_t number) { portBox.select(number - 1); }

    testing::VirtualTime time{{2024, 3, 15, 14, 30, 0}};
    testing::FakeSerialDevice device;
    platform::ComboBox portBox{{"1", "2", "3", "4", "5"}};
    // The second entry holds no number, for the test of an unusable baud rate.
    platform::ComboBox baudBox{{"2400", "fast"}};
    // Port 5 at 38400 differs from the 3 and 2400 the first test expects, so that test fails if
    // opening ignores the two lists.
    platform::SerialPort port{5, 38400};
    // This starting colour is none of the three the tests expect, so a lamp that was never written
    // can't pass for one that was.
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
    // Works on the same boxes and globals as `controls`. Members are built in the order of their
    // declaration, so this one must stay below everything it is given.
    MeterFrameAssembler assembler{MeterControls{.临时转换框 = buffer,
                                                .串口数据更新时间 = stamp,
                                                .电压显示框 = voltage,
                                                .电流显示框 = current,
                                                .功率显示框 = power,
                                                .电阻显示框 = resistance},
                                  globals, time.clock()};
    int chartTicks = 0;
};

TEST_F(PortControlTest, OpenUsesTheChosenPortAndBaudRateAndStartsTheChart) {
    pickPort(3);
    // Set beforehand so that the 0 expected below proves that opening resets it.
    globals.frameOpen = 1;
    open();
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(device.openedPort(), 3);
    EXPECT_EQ(device.openedBaudRate(), 2400);
    EXPECT_EQ(lamp.fillColor(), 65280U);
    EXPECT_EQ(chartTimer.period(), 1000);
    EXPECT_EQ(globals.frameOpen, 0);
    time.advance(3000);
    EXPECT_EQ(chartTicks, 3);
    device.deliver(hexBytes("A1 07 00 10 01 02 03 04 05 00 01 02 03 04"));
    EXPECT_EQ(voltage.text(), "12.345");
}

TEST_F(PortControlTest, AFailedOpenIsRedAndLeavesTheChartTimerAsItWas) {
    device.refuseOpen("no such device: /dev/ttyUSB2");
    open();
    EXPECT_EQ(lamp.fillColor(), 255U);
    // A failed open leaves the period alone: 0 here because nothing has started the timer yet,
    // 1000 at the end because the successful open in between set it.
    EXPECT_EQ(chartTimer.period(), 0);
    EXPECT_EQ(port.failureReason(), "no such device: /dev/ttyUSB2");

    // Open on one port, then a failed open of a missing one: the first is closed, the lamp is
    // red, and the chart keeps its period.
    device.refuseOpen("");
    open();
    ASSERT_TRUE(device.isOpen());
    device.refuseOpen("no such device: COM5");
    pickPort(5);
    open();
    EXPECT_FALSE(device.isOpen());
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(lamp.fillColor(), 255U);
    EXPECT_EQ(chartTimer.period(), 1000);
}

TEST_F(PortControlTest, ABaudRateTextWithoutANumberFailsWithoutOpening) {
    baudBox.select(1);
    open();
    EXPECT_EQ(lamp.fillColor(), 255U);
    // "fast" is read as baud rate 0, which is turned down before the device is asked to open.
    EXPECT_EQ(device.openCount(), 0);
    EXPECT_EQ(port.failureReason(), "invalid baud rate 0");
}

TEST_F(PortControlTest, CloseClearsTheReadingsFromAnyState) {
    // Before any open: harmless, and the readings read "0".
    voltage.setText("1.5");
    closeMeterPort(controls);
    EXPECT_EQ(voltage.text(), "0");
    EXPECT_EQ(lamp.fillColor(), 8421504U);
    EXPECT_EQ(chartTimer.period(), 0);

    open();
    // Seventeen bytes: the first 14 are a whole frame, and the last three begin another, which
    // leaves "161.7.0" in the buffer for the close to clear.
    device.deliver(hexBytes("A1 07 00 10 01 02 03 04 05 00 01 02 03 04 A1 07 00"));
    ASSERT_EQ(power.text(), "15.234");
    ASSERT_EQ(buffer.text(), "161.7.0");
    closeMeterPort(controls);
    for (const platform::EditBox* box : {&voltage, &current, &power, &resistance}) {
        EXPECT_EQ(box->text(), "0");
    }
    EXPECT_EQ(buffer.text(), "");
    EXPECT_FALSE(device.isOpen());
    EXPECT_EQ(lamp.fillColor(), 8421504U);
    EXPECT_EQ(chartTimer.period(), 0);
    time.advance(5000);
    // No time passed while the port was open, so a single tick here would mean the timer outlived
    // the close.
    EXPECT_EQ(chartTicks, 0);
    // With the three bytes sent before the close, these eleven would make up a full frame of 14.
    device.deliver(hexBytes("10 01 02 03 04 05 00 01 02 03 04"));  // nothing after a close
    EXPECT_EQ(voltage.text(), "0");
}

TEST_F(PortControlTest, ReopeningAbandonsAFrameInProgress) {
    open();
    // Seven bytes of a 98.765 V frame, then the open button again.
    device.deliver(hexBytes("A1 07 00 10 09 08 07"));
    open();
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(lamp.fillColor(), 65280U);
    // The second press opens the device anew, although the port was already open.
    EXPECT_EQ(device.openCount(), 2);
    // The rest of the old frame would complete it as a false reading; it is ignored, and
    // decoding resumes with the next marker.
    device.deliver(hexBytes("06 05 00 01 02 03 04"));
    EXPECT_EQ(voltage.text(), "0");
    device.deliver(hexBytes("A1 07 00 10 01 02 03 04 05 00 01 02 03 04"));
    EXPECT_EQ(voltage.text(), "12.345");
    EXPECT_EQ(current.text(), "1.234");
}

TEST_F(PortControlTest, ALostDeviceTurnsTheLampRedAndTheChartKeepsTicking) {
    open();
    device.deliver(hexBytes("A1 07 00 10 01 02"));
    // The fixture's onLost handler turns the lamp red; no test code calls showPortLost directly.
    device.vanish("device lost");
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(lamp.fillColor(), 255U);
    EXPECT_EQ(port.failureReason(), "device lost");
    EXPECT_EQ(chartTimer.period(), 1000);
    time.advance(2000);
    EXPECT_EQ(chartTicks, 2);
    // Reconnecting with the open button works as before.
    open();
    EXPECT_EQ(lamp.fillColor(), 65280U);
    EXPECT_EQ(port.failureReason(), "");
}

}  // namespace
}  // namespace pemvora::meter
