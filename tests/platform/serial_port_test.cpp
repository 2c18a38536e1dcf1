/*
 * Drives a SerialPort against a fake device, so that opening, receiving and losing a port can be
 * tested without hardware. The fixture attaches the device and collects in `received` what the
 * port hands to onData. Tests make the settings first and then call start(), which opens the
 * device; from there deliver() and vanish() play the device's side, and the port passes bytes and
 * losses on to its handlers.
 */
#include "platform/serial_port.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/testing/fake_serial_device.h"
#include "platform/testing/hex.h"

namespace pemvora::platform {
namespace {

using testing::hexBytes;

class SerialPortTest : public ::testing::Test {
protected:
    SerialPortTest() {
        port.attach(device);
        port.onData = [this](int byte) { received.push_back(byte); };
    }

    // Declared before the port, so that it is destroyed after the port attached to it.
    testing::FakeSerialDevice device;
    SerialPort port;
    std::vector<int> received;
};

TEST_F(SerialPortTest, StartOpensWithTheSettings) {
    port.setPortNumber(3);
    port.setBaudRate(2400);
    ASSERT_TRUE(port.start());
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(device.openedPort(), 3);
    EXPECT_EQ(device.openedBaudRate(), 2400);
    EXPECT_EQ(port.failureReason(), "");
}

TEST_F(SerialPortTest, OneDataEventPerByteInOrder) {
    ASSERT_TRUE(port.start());
    device.deliver(hexBytes("A1 07 00"));
    device.deliver(hexBytes("FF"));
    // Bytes arrive as 0 to 255: 0xFF is 255 and not -1, and 0x00 is data like any other.
    EXPECT_EQ(received, (std::vector<int>{0xA1, 0x07, 0x00, 0xFF}));
}

TEST_F(SerialPortTest, FailedStartLeavesThePortClosedWithAReason) {
    ASSERT_TRUE(port.start());
    // The refusal stays in force for later opens until it is lifted with an empty text.
    device.refuseOpen("no such device: /dev/ttyUSB7");
    EXPECT_FALSE(port.start());
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(device.isOpen());  // the port that was open before is closed too
    EXPECT_EQ(port.failureReason(), "no such device: /dev/ttyUSB7");
}

TEST_F(SerialPortTest, StateIsFailedFromAFailureOrALossUntilTheNextStartOrStop) {
    using State = SerialPort::State;
    EXPECT_EQ(port.state(), State::Closed);
    device.refuseOpen("busy");
    EXPECT_FALSE(port.start());
    EXPECT_EQ(port.state(), State::Failed);
    port.stop();
    EXPECT_EQ(port.state(), State::Closed);
    EXPECT_EQ(port.failureReason(), "busy");  // kept for whoever asks why the last one failed
    device.refuseOpen("");
    ASSERT_TRUE(port.start());
    EXPECT_EQ(port.state(), State::Open);
    device.vanish("gone");
    EXPECT_EQ(port.state(), State::Failed);
    ASSERT_TRUE(port.start());
    EXPECT_EQ(port.state(), State::Open);
}

// The rate is checked before the device is touched, hence the open count of 0.
TEST_F(SerialPortTest, BaudRateZeroFails) {
    port.setBaudRate(0);
    EXPECT_FALSE(port.start());
    EXPECT_EQ(device.openCount(), 0);
    EXPECT_FALSE(port.failureReason().empty());
}

TEST_F(SerialPortTest, BytesLeftWhenAHandlerStopsThePortAreNeverDelivered) {
    ASSERT_TRUE(port.start());
    // Replaces the fixture's handler. Bytes 3 and 4 belong to the session that byte 2 ended and
    // are dropped although the port is open again; 5 comes in the new session and is passed on.
    port.onData = [this](int byte) {
        received.push_back(byte);
        if (byte == 2) {
            port.stop();
            port.start();  // even a new session does not get the old bundle's rest
        }
    };
    device.deliver(hexBytes("01 02 03 04"));
    EXPECT_EQ(received, (std::vector<int>{1, 2}));
    device.deliver(hexBytes("05"));
    EXPECT_EQ(received, (std::vector<int>{1, 2, 5}));
}

TEST_F(SerialPortTest, NothingArrivesAfterAStop) {
    ASSERT_TRUE(port.start());
    port.stop();
    device.deliver(hexBytes("01"));
    // Nor from a device that still hands bytes over after it was closed.
    const auto late = hexBytes("02");
    device.onReceived(late);
    EXPECT_TRUE(received.empty());
    port.stop();  // harmless when closed
}

TEST_F(SerialPortTest, ALostDeviceStopsThePortAndSaysWhy) {
    int lost = 0;
    port.onLost = [&] { ++lost; };
    ASSERT_TRUE(port.start());
    device.vanish("device lost");
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.failureReason(), "device lost");
    EXPECT_EQ(lost, 1);
}

}  // namespace
}  // namespace pemvora::platform
