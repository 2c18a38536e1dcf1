// The monitor on the Qt serial device and a real pseudo-terminal: the whole road of a frame to
// the boxes, and of a line that goes away to the lamp.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>

#include "app/monitor.h"
#include "linked_meter.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace pemvora::platform::qt {
namespace {

namespace fs = std::filesystem;
using testing::kPatienceMs;
using testing::QtSerialDeviceTest;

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
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return monitor.form.电压显示框.text() == "12.345"; }, kPatienceMs));
    EXPECT_EQ(monitor.form.电流显示框.text(), "1.234");

    monitor.form.按钮4.click();
    EXPECT_FALSE(device->isOpen());
    EXPECT_EQ(monitor.form.外形框1.fillColor(), 8421504U);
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
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return monitor.meterGlobals.frameByteCount == 7; }, kPatienceMs));
    meter.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !monitor.form.端口1.isOpen(); }, kPatienceMs));
    EXPECT_EQ(monitor.form.外形框1.fillColor(), 255U);
    EXPECT_EQ(monitor.form.端口1.failureReason(), "device lost");
    EXPECT_EQ(monitor.form.时钟3.period(), 1000);  // the chart keeps sampling
    EXPECT_FALSE(device->isOpen());
    // No busy loop: once closed, the dead line is not reported on again.
    const int reports = device->failureReports();
    EXPECT_GE(reports, 1);
    QTest::qWait(200);
    EXPECT_EQ(device->failureReports(), reports);
}

}  // namespace
}  // namespace pemvora::platform::qt
