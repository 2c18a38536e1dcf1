#include "meter/port_reconnect.h"

#include <gtest/gtest.h>

#include "platform/testing/hex.h"
#include "port_fixture.h"

namespace pemvora::meter {
namespace {

using testing::hexBytes;

constexpr const char* kSteadyFrame = "A1 07 00 10 01 02 03 04 05 00 01 02 03 04";  // 12.345 V

// The buttons and the loss with the reconnect after them, as the program's event table has it,
// and its timer on virtual time.
class PortReconnectTest : public PortFixture {
protected:
    PortReconnectTest() {
        port.onLost = [this] {
            showPortLost(controls);
            reconnect.afterLoss();
        };
        reconnect.timer().onTick = [this] { reconnect.retry(); };
        time.drive(reconnect.timer());
        reconnect.setEnabled(true);
    }

    void clickOpen() {
        open();
        reconnect.afterOpen();
    }
    void clickClose() {
        closeMeterPort(controls);
        reconnect.afterClose();
    }

    PortReconnect reconnect{controls, globals};
};

TEST_F(PortReconnectTest, AFailedOpenIsTriedAgainEveryTwoSecondsUntilItOpens) {
    pickPort(3);
    device.refuseOpen("no such device: COM3");
    clickOpen();
    EXPECT_EQ(lamp.fillColor(), kLampFailed);
    time.advance(1999);
    EXPECT_EQ(device.openCount(), 0);
    EXPECT_EQ(reconnect.timer().period(), kReconnectPeriodMs);
    time.advance(1 + 2000);  // two tries, both refused
    EXPECT_EQ(port.failureReason(), "no such device: COM3");
    EXPECT_EQ(chartTimer.period(), 0) << "no chart before the port opens";

    device.refuseOpen("");
    time.advance(2000);
    ASSERT_TRUE(port.isOpen());
    EXPECT_EQ(device.openedPort(), 3);
    EXPECT_EQ(device.openedBaudRate(), 2400);
    EXPECT_EQ(lamp.fillColor(), kLampOpen);
    EXPECT_EQ(chartTimer.period(), kChartPeriodMs);
    EXPECT_EQ(reconnect.timer().period(), 0);
    time.advance(10000);
    EXPECT_EQ(device.openCount(), 1) << "no try while open";
    // The first open is no reopen.
    EXPECT_EQ(reconnect.tally().reopens, 0);
    EXPECT_EQ(reconnect.tally().losses, 0);
}

TEST_F(PortReconnectTest, ALostPortReopensWithANewFrameAndTheChartKeepsItsBeat) {
    clickOpen();
    time.advance(500);
    device.deliver(hexBytes(kSteadyFrame));
    ASSERT_EQ(voltage.text(), "12.345");
    // Seven bytes of a 98.765 V frame, then the adapter goes.
    device.deliver(hexBytes("A1 07 00 10 09 08 07"));
    device.vanish();
    EXPECT_EQ(lamp.fillColor(), kLampFailed);
    device.refuseOpen("no such device: COM1");
    time.advance(2000);
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(device.openCount(), 1);

    device.refuseOpen("");
    time.advance(2000);
    ASSERT_TRUE(port.isOpen());
    EXPECT_EQ(lamp.fillColor(), kLampOpen);
    EXPECT_EQ(port.failureReason(), "");
    // The rest of the old frame would complete it as a false 98.765 V; it waits for a marker.
    device.deliver(hexBytes("06 05 00 01 02 03 04"));
    EXPECT_EQ(voltage.text(), "12.345");
    device.deliver(hexBytes("A1 07 00 10 01 02 03 04 06 00 01 02 03 04"));
    EXPECT_EQ(voltage.text(), "12.346");

    // The chart ticked once a second all along, never restarted by the reopen.
    time.advance(500);
    EXPECT_EQ(chartTicks, 5);
    EXPECT_EQ(reconnect.tally().losses, 1);
    EXPECT_EQ(reconnect.tally().reopens, 1);

    // A second loss comes back at the first try.
    device.vanish();
    time.advance(2000);
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(reconnect.tally().losses, 2);
    EXPECT_EQ(reconnect.tally().reopens, 2);
}

TEST_F(PortReconnectTest, TheCloseButtonEndsTheTries) {
    clickOpen();
    device.vanish();
    time.advance(1000);
    clickClose();
    EXPECT_EQ(reconnect.timer().period(), 0);
    time.advance(10000);
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(device.openCount(), 1);
    EXPECT_EQ(lamp.fillColor(), kLampClosed);
}

TEST_F(PortReconnectTest, AnOpenByHandEndsTheTriesAndCountsAsAReopen) {
    clickOpen();
    device.vanish();
    time.advance(1000);
    clickOpen();
    EXPECT_TRUE(port.isOpen());
    time.advance(10000);
    EXPECT_EQ(device.openCount(), 2);
    EXPECT_EQ(reconnect.tally().reopens, 1);
}

TEST_F(PortReconnectTest, OffNothingIsTriedAgainButLossesCount) {
    reconnect.setEnabled(false);
    device.refuseOpen("no such device: COM1");
    clickOpen();
    time.advance(10000);
    device.refuseOpen("");
    clickOpen();
    device.vanish();
    time.advance(10000);
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(device.openCount(), 1);
    EXPECT_EQ(reconnect.timer().period(), 0);
    EXPECT_EQ(reconnect.tally().losses, 1);

    // Switched off while a try is pending, the try never comes.
    reconnect.setEnabled(true);
    clickOpen();
    device.vanish();
    reconnect.setEnabled(false);
    time.advance(10000);
    EXPECT_EQ(device.openCount(), 2);
}

}  // namespace
}  // namespace pemvora::meter
