#include "app/main_form.h"

#include <gtest/gtest.h>

#include "app/monitor.h"
#include "platform/testing/fake_serial_device.h"
#include "platform/testing/hex.h"
#include "platform/testing/virtual_time.h"

namespace pemvora::app {
namespace {

TEST(MainForm, InitialValues) {
    const MainForm form;
    for (const platform::EditBox* box :
         {&form.电压显示框, &form.电流显示框, &form.功率显示框, &form.电阻显示框, &form.瓦时显示框,
          &form.安时显示框, &form.天数, &form.小时, &form.分钟, &form.秒数}) {
        EXPECT_EQ(box->text(), "0");
    }
    EXPECT_EQ(form.临时转换框.text(), "");
    EXPECT_EQ(form.串口数据更新时间.text(), "");
    EXPECT_EQ(form.串口号.text(), "1");
    EXPECT_EQ(form.串口号.items().size(), 20U);
    EXPECT_EQ(form.串口号.items().back(), "20");
    EXPECT_EQ(form.波特率.text(), "2400");
    EXPECT_EQ(form.记录数据选择框.checked(), 0);
    EXPECT_EQ(form.单选框1.checked(), 1);
    EXPECT_EQ(form.单选框2.checked(), 0);
    EXPECT_EQ(form.按钮1.caption(), "打开串口");
    EXPECT_EQ(form.按钮4.caption(), "关闭串口");
    EXPECT_EQ(form.按钮2.caption(), "开始记时");
    EXPECT_EQ(form.时钟1.period(), 0);
    EXPECT_EQ(form.时钟2.period(), 1000);
    EXPECT_EQ(form.时钟3.period(), 0);
    EXPECT_EQ(form.外形框1.fillColor(), 0x00606060U);
    EXPECT_EQ(form.端口1.portNumber(), 5);
    EXPECT_EQ(form.端口1.baudRate(), 38400);
    EXPECT_FALSE(form.端口1.isOpen());
}

TEST(MainForm, OnlyTheVoltageBoxAcceptsTyping) {
    MainForm form;
    EXPECT_TRUE(form.电压显示框.type("7.5"));
    EXPECT_FALSE(form.功率显示框.type("7.5"));
    EXPECT_FALSE(form.秒数.type("7"));
}

TEST(MainForm, RadioButtonsAreOneGroup) {
    MainForm form;
    form.单选框2.click();
    EXPECT_EQ(form.单选框1.checked(), 0);
    EXPECT_EQ(form.单选框2.checked(), 1);
}

TEST(Monitor, BytesOnThePortReachTheDecoder) {
    testing::VirtualTime time({2024, 3, 15, 14, 30, 5});
    testing::FakeSerialDevice device;
    Monitor monitor(Services{time.clock(), device});
    monitor.initMainWindow();
    ASSERT_TRUE(monitor.form.端口1.start());
    device.deliver(testing::hexBytes("A1 07 00 10 01 02 03 04 05 00 01 02 03 04"));
    EXPECT_EQ(monitor.form.电压显示框.text(), "12.345");
    EXPECT_EQ(monitor.form.功率显示框.text(), "15.234");
    EXPECT_EQ(monitor.form.串口数据更新时间.text(), "1805");
}

TEST(Monitor, TheOpenAndCloseButtonsAndALostPortAreWired) {
    testing::VirtualTime time;
    testing::FakeSerialDevice device;
    Monitor monitor(Services{time.clock(), device});
    monitor.initMainWindow();
    monitor.form.串口号.select(2);
    monitor.form.按钮1.click();
    EXPECT_EQ(device.openedPort(), 3);
    EXPECT_EQ(device.openedBaudRate(), 2400);
    EXPECT_EQ(monitor.form.外形框1.fillColor(), 65280U);
    device.vanish("device lost");
    EXPECT_EQ(monitor.form.外形框1.fillColor(), 255U);
    EXPECT_EQ(monitor.form.时钟3.period(), 1000);
    monitor.form.按钮4.click();
    EXPECT_EQ(monitor.form.外形框1.fillColor(), 8421504U);
    EXPECT_EQ(monitor.form.时钟3.period(), 0);
}

}  // namespace
}  // namespace pemvora::app
