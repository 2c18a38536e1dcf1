#include "app/main_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/monitor.h"
#include "platform/number_text.h"
#include "platform/testing/fake_files.h"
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
    testing::FakeFiles files;
    Monitor monitor(Services{time.clock(), device, files});
    monitor.initMainWindow();
    ASSERT_TRUE(monitor.form.端口1.start());
    device.deliver(testing::hexBytes("A1 07 00 10 01 02 03 04 05 00 01 02 03 04"));
    EXPECT_EQ(monitor.form.电压显示框.text(), "12.345");
    EXPECT_EQ(monitor.form.功率显示框.text(), "15.234");
    EXPECT_EQ(monitor.form.串口数据更新时间.text(), "1805");
}

// The port wakes the monitor when the frame in hand can be complete: after the marker and the
// three bytes behind it, for the ten digit bytes; after a whole frame, for the next one.
TEST(Monitor, AsksThePortToWakeItAtTheEndOfTheFrame) {
    testing::VirtualTime time({2024, 3, 15, 14, 30, 5});
    testing::FakeSerialDevice device;
    testing::FakeFiles files;
    Monitor monitor(Services{time.clock(), device, files});
    monitor.initMainWindow();
    ASSERT_TRUE(monitor.form.端口1.start());
    EXPECT_EQ(device.wakeThreshold(), 1);
    device.deliver(testing::hexBytes("A1 07 00 10"));
    EXPECT_EQ(device.wakeThreshold(), 10);
    device.deliver(testing::hexBytes("01 02 03 04 05 00 01 02 03 04"));
    EXPECT_EQ(monitor.form.电阻显示框.text(), "10.004");
    EXPECT_EQ(device.wakeThreshold(), 14);
    monitor.form.按钮4.click();
    monitor.form.按钮1.click();
    EXPECT_EQ(device.wakeThreshold(), 1);  // a reopened line starts with every byte
}

// The time field "H时M分S秒" in GBK, spelt out byte by byte.
std::string gbkTime(const char* h, const char* m, const char* s) {
    return std::string(h) + "\xCA\xB1" + m + "\xB7\xD6" + s + "\xC3\xEB";
}

// The whole program on virtual time: the meter sends three frames, the stopwatch runs and the
// record box is ticked; the log then holds the header, the live lines and, three seconds after
// the meter fell silent, lines of zero readings with the totals kept.
TEST(Monitor, RecordsTheDailyLogOnVirtualTime) {
    testing::VirtualTime time({2024, 3, 15, 14, 30, 0});
    testing::FakeSerialDevice device;
    testing::FakeFiles files("/opt/pemvora");
    Monitor monitor(Services{time.clock(), device, files});
    MainForm& form = monitor.form;
    time.drive(form.时钟1);
    time.drive(form.时钟2);
    time.drive(form.时钟3);
    monitor.initMainWindow();
    ASSERT_TRUE(form.端口1.start());
    for (const std::int64_t at : {500, 1500, 2500}) {
        time.post(at, [&device] {
            device.deliver(testing::hexBytes("A1 07 00 10 01 02 03 04 05 00 01 02 03 04"));
        });
    }
    form.记录数据选择框.click();
    form.按钮2.click();
    EXPECT_EQ(form.按钮2.caption(), "停止计时");
    time.advance(6000);
    form.按钮2.click();
    EXPECT_EQ(form.按钮2.caption(), "开始计时");

    EXPECT_EQ(files.paths(),
              (std::vector<std::string>{testing::joinPath("/opt/pemvora", "QUMA2024315.csv")}));
    const std::string header =
        "\xCA\xB1\xBC\xE4(H:M:S),\xB5\xE7\xD1\xB9(V),,\xB5\xE7\xC1\xF7(A),,\xB9\xA6\xC2\xCA(W),,"
        "\xB5\xE7\xD7\xE8(R),,\xCD\xDF\xCA\xB1(Wh),,\xB0\xB2\xCA\xB1(Ah),\r\n";
    const std::string live = ",12.345,V,1.234,A,15.234,W,10.004,R,";
    const std::string silent = ",0,V,0,A,0,W,0,R,";
    // 时钟2 ticks before 时钟1 in each second, so a line carries the totals of the ticks before.
    std::string expected = header;
    expected += gbkTime("14", "30", "2") + live + "0.0042,Wh,0.0003,Ah\r\n";
    expected += gbkTime("14", "30", "3") + live + "0.0085,Wh,0.0007,Ah\r\n";
    expected += gbkTime("14", "30", "4") + live + "0.0127,Wh,0.0010,Ah\r\n";
    expected += gbkTime("14", "30", "5") + silent + "0.0169,Wh,0.0014,Ah\r\n";
    expected += gbkTime("14", "30", "6") + silent + "0.0169,Wh,0.0014,Ah\r\n";
    EXPECT_EQ(testing::hexText(*files.bytes(testing::joinPath("/opt/pemvora", "QUMA2024315.csv"))),
              testing::hexText(expected));
    EXPECT_EQ(form.秒数.text(), "6");
    EXPECT_EQ(form.瓦时显示框.text(), "0.0169");
    EXPECT_EQ(files.openCount(), 0);
}

// A meter whose line carries nothing but noise after its last good frame (a loose contact):
// the readings fall to "0" three seconds after that frame, on screen and in the log, however
// many bytes still arrive.
TEST(Monitor, ANoiseOnlyLineCountsAsSilentFromTheLastGoodFrame) {
    testing::VirtualTime time({2024, 3, 15, 14, 30, 0});
    testing::FakeSerialDevice device;
    testing::FakeFiles files("/opt/pemvora");
    files.put(testing::joinPath("/opt/pemvora", "QUMA2024315.csv"), "");
    Monitor monitor(Services{time.clock(), device, files});
    MainForm& form = monitor.form;
    time.drive(form.时钟2);
    monitor.initMainWindow();
    ASSERT_TRUE(form.端口1.start());
    const auto sendAt = [&](std::int64_t at, const char* hex) {
        time.post(at, [&device, hex] { device.deliver(testing::hexBytes(hex)); });
    };
    sendAt(200, "A1 07 00 10 01 02 03 04 05 00 01 02 03 04");
    sendAt(1500, "A1 07 00 10 01 02 03 04 05 00 01 02 03 04");  // the last good frame
    for (std::int64_t at = 1560; at < 8000; at += 120) {
        // A whole frame with a digit byte above 9, then stray bytes that open no frame.
        sendAt(at, "A1 07 00 10 01 02 03 04 05 00 01 02 0C 04");
        sendAt(at + 60, "3F 20 FF 0B");
    }
    form.记录数据选择框.setChecked(1);
    time.advance(3999);
    EXPECT_EQ(form.电压显示框.text(), "12.345") << "two seconds after the last good frame";
    time.advance(1);
    EXPECT_EQ(form.电压显示框.text(), "0");
    EXPECT_EQ(form.功率显示框.text(), "0");
    time.advance(2000);

    const std::string live = ",12.345,V,1.234,A,15.234,W,10.004,R,0,Wh,0,Ah\r\n";
    const std::string stale = ",0,V,0,A,0,W,0,R,0,Wh,0,Ah\r\n";
    const std::string bytes = *files.bytes(testing::joinPath("/opt/pemvora", "QUMA2024315.csv"));
    EXPECT_TRUE(bytes.ends_with(gbkTime("14", "30", "1") + live + gbkTime("14", "30", "2") + live +
                                gbkTime("14", "30", "3") + live + gbkTime("14", "30", "4") + stale +
                                gbkTime("14", "30", "5") + stale + gbkTime("14", "30", "6") +
                                stale))
        << testing::hexText(bytes);
}

TEST(Monitor, InitMainWindowZeroesTheTotals) {
    testing::VirtualTime time;
    testing::FakeSerialDevice device;
    testing::FakeFiles files;
    Monitor monitor(Services{time.clock(), device, files});
    monitor.historyGlobals.wattSecondsTotal = 5.0;
    monitor.historyGlobals.ampSecondsTotal = 5.0;
    monitor.initMainWindow();
    EXPECT_EQ(monitor.historyGlobals.wattSecondsTotal, 0.0);
    EXPECT_EQ(monitor.historyGlobals.ampSecondsTotal, 0.0);
    EXPECT_EQ(monitor.historyGlobals.stopwatchRunning, 0);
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
    EXPECT_EQ(chart.tipText(0, 2), "45.000") << "the tooltip is the value alone";
    EXPECT_FALSE(chart.showTitle());
    EXPECT_FALSE(chart.showLegend());
    EXPECT_FALSE(chart.showBorder());
    EXPECT_FALSE(chart.backColor().has_value());
}

TEST(Monitor, ChartIsSetUpAtCreationAndFollowsTheButtonsAndItsTimer) {
    testing::VirtualTime time;
    testing::FakeSerialDevice device;
    testing::FakeFiles files;
    Monitor monitor(Services{time.clock(), device, files});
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

// On a silent port the chart's timer sleeps once the last readings have scrolled out and the
// chart is flat at zero, and the next frame wakes it: it samples again on its old phase, whole
// seconds after the port opened.
TEST(Monitor, TheChartTimerSleepsOnAFlatChartAndAFrameWakesIt) {
    testing::VirtualTime time({2024, 3, 15, 14, 30, 0});
    testing::FakeSerialDevice device;
    testing::FakeFiles files;
    Monitor monitor(Services{time.clock(), device, files});
    MainForm& form = monitor.form;
    std::vector<std::int64_t> ticks;
    const std::function<void()> sample = form.时钟3.onTick;
    form.时钟3.onTick = [&] {
        ticks.push_back(time.nowMs());
        sample();
    };
    time.drive(form.时钟2);
    time.drive(form.时钟3);
    monitor.initMainWindow();
    const auto frame = [&device] {
        device.deliver(testing::hexBytes("A1 07 00 10 01 02 03 04 05 00 01 02 03 04"));
    };
    time.advance(300);
    form.按钮1.click();
    time.post(200, frame);
    time.post(70200, frame);  // at 70.5 s
    time.advance(70000);      // 70.3 s: two samples of 12.345 V went by, then zeros only

    std::vector<std::int64_t> expected;
    for (std::int64_t at = 1300; at <= 62300; at += 1000) {
        expected.push_back(at);
    }
    EXPECT_EQ(ticks, expected) << "the tick at 62.3 s left the chart flat";
    const platform::LineChart& chart = form.曲线图控件1;
    for (int p = 0; p < 60; ++p) {
        ASSERT_EQ(chart.valueAt(0, p), 0.0) << "point " << p;
    }
    time.advance(2000);
    expected.push_back(71300);
    expected.push_back(72300);
    EXPECT_EQ(ticks, expected);
    EXPECT_EQ(chart.valueAt(0, 59), static_cast<double>(12.345F));
    EXPECT_EQ(chart.valueAt(0, 58), static_cast<double>(12.345F));
    EXPECT_EQ(chart.valueAt(0, 57), 0.0);
}

TEST(Monitor, TheOpenAndCloseButtonsAndALostPortAreWired) {
    testing::VirtualTime time;
    testing::FakeSerialDevice device;
    testing::FakeFiles files;
    Monitor monitor(Services{time.clock(), device, files});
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

// The meter's adapter is pulled in the middle of a frame and comes back 5 s later: with the
// reconnect on, the port opens again by itself, the lamp turns green, and the daily log holds
// live lines, zero lines while the meter was away, and live lines again, none made of the torn
// frame. The elapsed-time clock and its totals run on throughout.
TEST(Monitor, AReconnectKeepsTheClockTheTotalsAndTheLogGoing) {
    testing::VirtualTime time({2024, 3, 15, 14, 30, 0});
    testing::FakeSerialDevice device;
    testing::FakeFiles files("/opt/pemvora");
    Monitor monitor(Services{time.clock(), device, files});
    MainForm& form = monitor.form;
    for (platform::Timer* timer :
         {&form.时钟1, &form.时钟2, &form.时钟3, &monitor.portReconnect().timer()}) {
        time.drive(*timer);
    }
    monitor.initMainWindow();
    monitor.portReconnect().setEnabled(true);
    form.按钮1.click();
    form.记录数据选择框.click();
    form.按钮2.click();

    constexpr std::int64_t kLossAt = 3300;
    constexpr std::int64_t kBackAt = kLossAt + 5000;
    for (std::int64_t at = 100; at < 16000; at += 200) {
        time.post(at, [&device] {
            device.deliver(testing::hexBytes("A1 07 00 10 01 02 03 04 05 00 01 02 03 04"));
        });
    }
    // Every voltage shown, so that a false reading between two lines of the log is seen too.
    std::set<std::string> voltages;
    const platform::Notifier::Subscription voltageWatch =
        form.电压显示框.changed.subscribe([&] { voltages.insert(form.电压显示框.text()); });
    std::vector<platform::Color> lamp;
    time.post(kLossAt, [&] {
        device.deliver(testing::hexBytes("A1 07 00 10 09 08 07"));  // half a 98.765 V frame
        device.refuseOpen("no such device: COM1");
        device.vanish();
        lamp.push_back(form.外形框1.fillColor());
    });
    time.post(kBackAt, [&] {
        device.refuseOpen("");
        lamp.push_back(form.外形框1.fillColor());
    });
    // The first bytes after the reopen finish the torn frame; they must not complete it.
    time.post(kBackAt + 1001,
              [&device] { device.deliver(testing::hexBytes("06 05 00 01 02 03 04")); });
    time.advance(16000);
    lamp.push_back(form.外形框1.fillColor());

    EXPECT_EQ(lamp, (std::vector<platform::Color>{meter::kLampFailed, meter::kLampFailed,
                                                  meter::kLampOpen}));
    EXPECT_EQ(device.openCount(), 2) << "one open, one reopen within 2 s of the meter's return";
    EXPECT_EQ(monitor.portReconnect().tally().losses, 1);
    EXPECT_EQ(monitor.portReconnect().tally().reopens, 1);
    EXPECT_EQ(form.秒数.text(), "16") << "the clock never stopped";
    EXPECT_EQ(voltages, (std::set<std::string>{"12.345", "0"}));

    const std::string bytes = *files.bytes(testing::joinPath("/opt/pemvora", "QUMA2024315.csv"));
    const std::string live = ",12.345,V,1.234,A,15.234,W,10.004,R,";
    const std::string silent = ",0,V,0,A,0,W,0,R,";
    std::string pattern;
    std::vector<double> wattHours;
    std::size_t from = bytes.find("\r\n") + 2;  // after the header
    for (std::size_t end = bytes.find("\r\n", from); end != std::string::npos;
         from = end + 2, end = bytes.find("\r\n", from)) {
        const std::string line = bytes.substr(from, end - from);
        pattern += line.find(live) != std::string::npos     ? 'S'
                   : line.find(silent) != std::string::npos ? 'Z'
                                                            : '?';
        const std::size_t r = line.find(",R,");
        wattHours.push_back(
            platform::textToNumber(line.substr(r + 3, line.find(',', r + 3) - r - 3)));
    }
    // Live until the readings are 3 s old, zero until the meter is back, live again.
    const std::size_t firstZero = pattern.find('Z');
    const std::size_t liveAgain = pattern.find('S', firstZero);
    ASSERT_NE(liveAgain, std::string::npos) << pattern;
    EXPECT_EQ(pattern.find('?'), std::string::npos) << pattern;
    EXPECT_GE(firstZero, 2U) << pattern;
    EXPECT_GE(liveAgain - firstZero, 2U) << pattern;
    EXPECT_EQ(pattern.find('Z', liveAgain), std::string::npos) << pattern;
    // The energy total holds while the readings are zero and grows on from there.
    for (std::size_t i = 1; i < wattHours.size(); ++i) {
        if (pattern[i - 1] == 'S') {
            EXPECT_LT(wattHours[i - 1], wattHours[i]) << i;
        } else {
            EXPECT_EQ(wattHours[i - 1], wattHours[i]) << i;
        }
    }
}

}  // namespace
}  // namespace pemvora::app

namespace pemvora::app {
namespace {

history::ReadingCondition conditionOf(const char* text) {
    history::ConditionError error;
    std::optional<history::ReadingCondition> condition =
        history::parseReadingCondition(text, error);
    EXPECT_TRUE(condition) << error.text();
    return condition.value_or(history::ReadingCondition{});
}

// A frame of `volts` with 4 decimals (marker A0) and 0.5000 A (range byte 0).
std::vector<std::uint8_t> cellFrame(int tenthsOfMillivolts) {
    std::vector<std::uint8_t> frame{0xA0, 0x07, 0x00, 0x00};
    for (int scale = 10'000; scale > 0; scale /= 10) {
        frame.push_back(static_cast<std::uint8_t>(tenthsOfMillivolts / scale % 10));
    }
    for (const std::uint8_t digit : {0, 5, 0, 0, 0}) {
        frame.push_back(digit);
    }
    return frame;
}

// A discharge that the stop condition ends: the clock stops on the tick of 时钟2 at which the
// voltage has been below 3.0 for 2 s, after that tick's log line, so that the line and the
// record agree on the totals; the clock and the totals stand still from then on while the log
// goes on.
TEST(Monitor, AStopConditionStopsTheClockAtTheCutOff) {
    testing::VirtualTime time({2024, 3, 15, 14, 30, 0});
    testing::FakeSerialDevice device;
    testing::FakeFiles files("/opt/pemvora");
    Monitor monitor(Services{time.clock(), device, files});
    MainForm& form = monitor.form;
    time.drive(form.时钟1);
    time.drive(form.时钟2);
    monitor.initMainWindow();
    monitor.setClockConditions(std::nullopt, conditionOf("V<3.0 for 2s"));
    form.按钮1.click();
    // One frame a second, half a second before each tick: 3.2, 3.1, then 2.9 V on.
    const int volts[] = {32000, 31000, 29000, 29000, 29000, 29000, 28000, 28000, 28000};
    for (std::size_t i = 0; i < std::size(volts); ++i) {
        time.post(static_cast<std::int64_t>(i) * 1000 + 500,
                  [&device, v = volts[i]] { device.deliver(cellFrame(v)); });
    }
    form.记录数据选择框.click();
    form.按钮2.click();

    time.advance(4999);
    EXPECT_EQ(form.按钮2.caption(), "停止计时");
    time.advance(1);  // 2.9 V was read at 3 s, 4 s and now 5 s
    EXPECT_EQ(form.按钮2.caption(), "开始计时");
    EXPECT_EQ(monitor.historyGlobals.stopwatchRunning, 0);
    const std::vector<std::string> clockAtStop{form.天数.text(), form.小时.text(), form.分钟.text(),
                                               form.秒数.text()};
    time.advance(3000);
    EXPECT_EQ((std::vector<std::string>{form.天数.text(), form.小时.text(), form.分钟.text(),
                                        form.秒数.text()}),
              clockAtStop);

    const history::ClockRecord& record = monitor.clockConditions().record();
    ASSERT_TRUE(record.started && record.stopped);
    EXPECT_EQ(record.started->secondsIntoRun, 0);
    EXPECT_EQ(record.stopped->secondsIntoRun, 5);
    EXPECT_EQ(record.stopped->at, (platform::LocalTime{2024, 3, 15, 14, 30, 5}));
    EXPECT_EQ(record.stopReason, "V<3.0 for 2s");
    EXPECT_EQ(record.minVolts, 2.9);
    EXPECT_EQ(record.maxAmps, 0.5);
    EXPECT_EQ(record.wattHours, form.瓦时显示框.text());
    const std::string bytes = *files.bytes(testing::joinPath("/opt/pemvora", "QUMA2024315.csv"));
    const std::string atStop = gbkTime("14", "30", "5") + ",2.9000,V,0.5000,A,";
    const std::size_t line = bytes.find(atStop);
    ASSERT_NE(line, std::string::npos);
    EXPECT_NE(bytes.find("," + record.wattHours + ",Wh," + record.ampHours + ",Ah\r\n", line),
              std::string::npos)
        << "the line of the stop's second carries the totals at the stop";
    EXPECT_NE(bytes.find(gbkTime("14", "30", "8")), std::string::npos) << "the log goes on";
}

// A port that goes away shows zeros that would satisfy A<0.1 at once: they must not, nor may
// the start condition take them; with the port back and frames coming, both count again.
TEST(Monitor, TheZerosOfALostPortNeitherStartNorStopTheClock) {
    testing::VirtualTime time({2024, 3, 15, 14, 30, 0});
    testing::FakeSerialDevice device;
    testing::FakeFiles files("/opt/pemvora");
    Monitor monitor(Services{time.clock(), device, files});
    MainForm& form = monitor.form;
    for (platform::Timer* timer : {&form.时钟1, &form.时钟2, &monitor.portReconnect().timer()}) {
        time.drive(*timer);
    }
    monitor.initMainWindow();
    monitor.portReconnect().setEnabled(true);
    monitor.setClockConditions(conditionOf("V<3.5"), conditionOf("A<0.1"));
    form.按钮1.click();
    time.advance(3000);
    EXPECT_EQ(form.按钮2.caption(), "开始记时") << "no frame yet: the zeros start nothing";
    device.deliver(cellFrame(33000));
    time.advance(1000);
    ASSERT_EQ(form.按钮2.caption(), "停止计时");
    device.refuseOpen("no such device");
    device.vanish();
    time.advance(6000);
    EXPECT_EQ(form.按钮2.caption(), "停止计时") << "the zeros of a lost port stop nothing";
    device.refuseOpen("");
    time.advance(2000);
    ASSERT_TRUE(form.端口1.isOpen());
    EXPECT_EQ(form.按钮2.caption(), "停止计时") << "nor do they once it is back without a frame";
    std::vector<std::uint8_t> noCurrent = cellFrame(33000);
    std::fill(noCurrent.begin() + 9, noCurrent.end(), 0);
    device.deliver(noCurrent);
    time.advance(1000);
    EXPECT_EQ(form.按钮2.caption(), "开始计时");
    EXPECT_EQ(monitor.clockConditions().record().stopReason, "A<0.1");
}

}  // namespace
}  // namespace pemvora::app
