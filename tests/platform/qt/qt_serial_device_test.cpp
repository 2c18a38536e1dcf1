#include "platform/qt/qt_serial_device.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/monitor.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/serial_port.h"
#include "platform/testing/hex.h"
#include "tools/terminal_line.h"

namespace pemvora::platform::qt {
namespace {

namespace fs = std::filesystem;
using testing::hexBytes;
using tools::PseudoTerminal;

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "qt_serial_device_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Runs the event loop in slices of 5 ms until `done` holds or `timeoutMs` has passed.
bool runUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QEventLoop loop;
        QTimer slice;
        slice.setSingleShot(true);
        QObject::connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
        slice.start(5);
        loop.exec();
    }
    return true;
}

void runFor(int ms) {
    runUntil([] { return false; }, ms);
}

// A pseudo-terminal linked as COM7 in a fresh folder that stands for the executable's; the
// devices under test look only there.
class QtSerialDeviceTest : public ::testing::Test {
protected:
    QtSerialDeviceTest() {
        application();
        dir = fs::temp_directory_path() /
              ("pemvora-qt-serial-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string reason = meter.open();
        EXPECT_EQ(reason, "");
        fs::create_symlink(meter.slavePath(), dir / "COM7");
    }
    ~QtSerialDeviceTest() override { fs::remove_all(dir); }

    std::unique_ptr<QtSerialDevice> makeDevice() {
        return std::make_unique<QtSerialDevice>([this] { return PortSearch{dir, {}, {}}; });
    }

    void send(std::string_view hex) {
        const std::vector<std::uint8_t> bytes = hexBytes(hex);
        ASSERT_EQ(meter.write(bytes), bytes.size());
    }

    fs::path dir;
    PseudoTerminal meter;
};

TEST_F(QtSerialDeviceTest, TheMonitorReadsAMeterOnALinkedPseudoTerminal) {
    const auto device = makeDevice();
    SystemClock clock;
    platform::NoFiles files;
    app::Monitor monitor(app::Services{clock, *device, files});
    monitor.initMainWindow();
    monitor.form.串口号.select(6);  // "7"
    monitor.form.按钮1.click();
    ASSERT_EQ(monitor.form.端口1.failureReason(), "");
    EXPECT_EQ(monitor.form.外形框1.fillColor(), 65280U);
    EXPECT_EQ(device->devicePath(), fs::canonical(meter.slavePath()).string());
    send("A1 07 00 10 01 02 03 04 05 00 01 02 03 04");
    EXPECT_TRUE(runUntil([&] { return monitor.form.电压显示框.text() == "12.345"; }));
    EXPECT_EQ(monitor.form.电流显示框.text(), "1.234");

    monitor.form.按钮4.click();
    EXPECT_FALSE(device->isOpen());
    EXPECT_EQ(monitor.form.外形框1.fillColor(), 8421504U);
}

TEST_F(QtSerialDeviceTest, ASecondOpenOfTheSameDeviceIsInUse) {
    const auto first = makeDevice();
    const auto second = makeDevice();
    ASSERT_EQ(first->open(7, 2400), "");
    const std::string device = fs::canonical(meter.slavePath()).string();
    EXPECT_EQ(second->open(7, 2400), "in use by another program: " + device);
    // Another name for the same device does not get around the lock.
    fs::create_symlink(meter.slavePath(), dir / "COM8");
    EXPECT_EQ(second->open(8, 2400), "in use by another program: " + device);
    first->close();
    EXPECT_EQ(second->open(8, 2400), "");
}

TEST_F(QtSerialDeviceTest, AMissingDeviceNamesWhatWasTried) {
    const auto device = makeDevice();
    const std::string none = device->open(9, 2400);
    EXPECT_EQ(none.rfind("no such device: COM9 (no link COM9 in " + dir.string(), 0), 0U) << none;
    fs::create_symlink(dir / "unplugged", dir / "COM3");
    EXPECT_EQ(device->open(3, 2400), "no such device: " + (dir / "COM3").string() + " (a link to " +
                                         (dir / "unplugged").string() + ", which is not there)");
    EXPECT_FALSE(device->isOpen());
}

TEST_F(QtSerialDeviceTest, FarEndClosedMidFrameStopsThePortAndTurnsTheLampRed) {
    const auto device = makeDevice();
    SystemClock clock;
    platform::NoFiles files;
    app::Monitor monitor(app::Services{clock, *device, files});
    monitor.initMainWindow();
    monitor.form.串口号.select(6);
    monitor.form.按钮1.click();
    ASSERT_TRUE(monitor.form.端口1.isOpen());
    send("A1 07 00 10 01 02 03");
    ASSERT_TRUE(runUntil([&] { return monitor.meterGlobals.frameByteCount == 7; }));
    meter.close();
    ASSERT_TRUE(runUntil([&] { return !monitor.form.端口1.isOpen(); }));
    EXPECT_EQ(monitor.form.外形框1.fillColor(), 255U);
    EXPECT_EQ(monitor.form.端口1.failureReason(), "device lost");
    EXPECT_EQ(monitor.form.时钟3.period(), 1000);  // the chart keeps sampling
    EXPECT_FALSE(device->isOpen());
    // No busy loop: once closed, the dead line is not reported on again.
    const int reports = device->failureReports();
    EXPECT_GE(reports, 1);
    runFor(200);
    EXPECT_EQ(device->failureReports(), reports);
}

TEST_F(QtSerialDeviceTest, BytesQueuedBeforeAStopAreNeverDelivered) {
    const auto device = makeDevice();
    SerialPort port;
    port.attach(*device);
    std::vector<int> received;
    port.onData = [&](int byte) { received.push_back(byte); };
    port.setPortNumber(7);
    port.setBaudRate(2400);
    ASSERT_TRUE(port.start());
    send("A1 07 00 10 01");
    port.stop();  // before the event loop has seen them
    runFor(100);
    EXPECT_TRUE(received.empty());

    // Bytes that reach the driver while the port is closed are discarded at the next start.
    send("02 03 04 05");
    ASSERT_TRUE(port.start());
    runFor(100);
    EXPECT_TRUE(received.empty());
    send("A2 00 00 20");
    EXPECT_TRUE(runUntil([&] { return received.size() == 4; }));
    EXPECT_EQ(received, (std::vector<int>{0xA2, 0x00, 0x00, 0x20}));
}

}  // namespace
}  // namespace pemvora::platform::qt
