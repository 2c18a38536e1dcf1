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

TEST(MainForm, ChartAsStored) {
    MainForm form;
    platform::LineChart& chart = form.曲线图控件1;
    EXPECT_EQ(chart.curveCount(), 2);
    EXPECT_EQ(chart.pointCount(), 60);
    EXPECT_EQ(chart.verticalMax(), 10);
    EXPECT_EQ(chart.verticalDivisions(), 10);
    for (int c = 0; c < 2; ++c) {
        for (int p = 0; p < 60; ++p) {
            EXPECT_EQ(chart.valueAt(c, p), c == 0 && p == 2 ? 45.0 : 0.0) << c << "/" << p;
        }
    }
    EXPECT_EQ(chart.nameOf(0), "当前电压");
    EXPECT_EQ(chart.colorOf(1), 0x000A0AC8U);
    EXPECT_EQ(chart.valueDecimals(), 3);
    EXPECT_EQ(chart.tipTemplate(), "${v}");
    EXPECT_FALSE(chart.showTitle());
    EXPECT_FALSE(chart.showLegend());
    EXPECT_FALSE(chart.showBorder());
    EXPECT_FALSE(chart.backColor().has_value());
}

TEST(Monitor, ChartIsSetUpAtCreationAndFollowsTheButtonsAndItsTimer) {
    testing::VirtualTime time;
    testing::FakeSerialDevice device;
    Monitor monitor(Services{time.clock(), device});
    time.drive(monitor.form.时钟3);
    monitor.initMainWindow();
    const platform::LineChart& chart = monitor.form.曲线图控件1;
    EXPECT_EQ(chart.nameOf(0), "电压");
    EXPECT_EQ(chart.colorOf(1), platform::kBlue);

    monitor.form.单选框2.click();
    EXPECT_EQ(chart.verticalMax(), 100);
    monitor.form.单选框1.click();
    EXPECT_EQ(chart.verticalMax(), 10);

    monitor.form.电压显示框.setText("3.5");
    monitor.form.时钟3.setPeriod(1000);
    time.advance(1000);
    EXPECT_EQ(chart.valueAt(0, 59), 3.5);
    EXPECT_EQ(chart.valueAt(0, 1), 45.0);
}

}  // namespace
}  // namespace pemvora::app
