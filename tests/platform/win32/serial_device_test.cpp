#include "platform/win32/serial_device.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/event_loop.h"

namespace pemvora::platform::win32 {
namespace {

// What an open says of devices that are no meter's line, none of which is COM1 to COM4 (under
// wine this machine's own lines).
TEST(Win32SerialDevice, SaysWhatIsWrongWithTheDeviceOrTheRate) {
    const struct {
        const char* device;
        int baudRate;
        const char* reason;
    } cases[] = {
        // The rate is looked at before the device, which is not there.
        {"COM99", 0, "invalid baud rate 0 for COM99"},
        {"COM99", -1, "invalid baud rate -1 for COM99"},
        {"COM99", 2400, "no such device: COM99"},
        // A device without line settings.
        {"NUL", 2400, "not a serial device: NUL"},
        {"NUL", 0, "invalid baud rate 0 for NUL"},
    };
    EventLoop loop;
    for (const auto& c : cases) {
        Win32SerialDevice device(loop);
        device.pinDevice(c.device);
        EXPECT_EQ(device.open(99, c.baudRate), c.reason) << c.device << " at " << c.baudRate;
        EXPECT_EQ(device.devicePath(), c.device);
    }
}

}  // namespace
}  // namespace pemvora::platform::win32
