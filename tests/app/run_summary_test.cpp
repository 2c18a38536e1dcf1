/*
 * Checks that the figures of one run come out right both as lines for people and as one JSON
 * object, and that they are collected correctly from a live monitor. The formatting tests hand a
 * summary built by hand to the writers, so an expected text can be traced back to the values set
 * here. sample() is shared by several tests and by withAlarms(), so a value changed there can
 * shift more than one expected text. The last test drives a monitor with virtual time and a fake
 * port instead, and there the order of clicks, frames and time steps decides the counts.
 */
#include "app/run_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/monitor.h"
#include "platform/testing/fake_files.h"
#include "platform/testing/fake_serial_device.h"
#include "platform/testing/hex.h"
#include "platform/testing/virtual_time.h"

namespace pemvora::app {
namespace {

// Gives different figures wherever two could be mixed up: the clock's 0.0490 Wh stands apart from
// the run's 0.0520 Wh, and its lowest 2.95 V from the 0.5 V of all frames. The alarms stay empty,
// which leaves the clock's lines last.
RunSummary sample() {
    RunSummary summary;
    summary.seconds = 16.04;
    summary.linesWritten = 14;
    summary.linesLost = 1;
    summary.frames.decoded = 3;
    summary.frames.noise = 2;
    // As the boxes show them: "12.345", "0.500", "20.000" and "1.2340", "0.0001", "2.0000".
    for (const double v : {12.345, 0.5, 20.0}) {
        // The mean is 32.845 / 3 = 10.9483..., expected as 10.948 at three decimals; 0.500 and
        // 20.000 are expected without their trailing zeros.
        summary.frames.volts.add(v, 3);
    }
    for (const double a : {1.234, 0.0001, 2.0}) {
        // At four decimals the mean 3.2341 / 3 = 1.07803... becomes 1.0780, which the expected
        // texts show as 1.078.
        summary.frames.amps.add(a, 4);
    }
    summary.port = meter::PortTally{.losses = 2, .reopens = 1};
    summary.portSilences = 1;
    // Totals are held as text: the lines keep 0.0520 as it stands, while the JSON carries the
    // number 0.052.
    summary.wattHours = "0.0520";
    summary.ampHours = "0.0042";
    summary.endedBy = "--stop-when";
    summary.clock.started =
        history::ClockEvent{.at = {2024, 3, 15, 14, 30, 5}, .secondsIntoRun = 0};
    summary.clock.stopped =
        history::ClockEvent{.at = {2024, 3, 15, 14, 30, 20}, .secondsIntoRun = 15};
    summary.clock.stopReason = "V<3.0 for 5s";
    summary.clock.wattHours = "0.0490";
    summary.clock.ampHours = "0.0040";
    summary.clock.minVolts = 2.95;
    summary.clock.maxAmps = 1.25;
    return summary;
}

TEST(RunSummary, LinesForPeople) {
    EXPECT_EQ(
        summaryLines(sample()),
        (std::vector<std::string>{
            "ran 16.0 s", "log lines: 14 written, 1 lost", "frames: 3 decoded, 2 dropped as noise",
            "port: lost 2, reopened 1", "port silent: 1 time",
            "voltage: min 0.5, mean 10.948, max 20 V", "current: min 0.0001, mean 1.078, max 2 A",
            "totals: 0.0520 Wh, 0.0042 Ah", "ended by --stop-when",
            std::string("clock: started 2024-03-15 14:30:05 (0 s into the run), stopped ") +
                "2024-03-15 14:30:20 (15 s into the run) by V<3.0 for 5s",
            "at the stop: 0.0490 Wh, 0.0040 Ah; while the clock ran: min 2.95 V, max 1.25 A"}));
}

// Both outputs round 16.04 s to 16.0. With no rules the JSON still has an empty alarms object,
// where the lines for people say nothing of alarms.
TEST(RunSummary, JsonWithNumbersAsNumbers) {
    EXPECT_EQ(summaryJson(sample()),
              "{\"seconds\":16.0,\"lines_written\":14,\"lines_lost\":1,\"frames_decoded\":3,"
              "\"frames_noise\":2,\"port_lost\":2,\"port_reopened\":1,\"port_silent\":1,"
              "\"voltage\":{\"min\":0.5,\"mean\":10.948,\"max\":20},"
              "\"current\":{\"min\":0.0001,\"mean\":1.078,\"max\":2},"
              "\"watt_hours\":0.052,\"amp_hours\":0.0042,\"ended_by\":\"--stop-when\","
              "\"clock\":{\"started\":{\"time\":\"2024-03-15 14:30:05\",\"seconds\":0},"
              "\"stopped\":{\"time\":\"2024-03-15 14:30:20\",\"seconds\":15},"
              "\"stop_reason\":\"V<3.0 for 5s\",\"watt_hours\":0.049,\"amp_hours\":0.004,"
              "\"min_voltage\":2.95,\"max_current\":1.25},\"alarms\":{}}");
}

RunSummary withAlarms() {
    RunSummary summary = sample();
    // The rules cover three wordings: raised more than once and still raised, raised once and
    // over, and not raised at all. The last name holds quotation marks, which the JSON must escape
    // and the lines must leave alone. The first rule's present spell of 20 s is shorter than its
    // longest of 182 s, and the longest is the one reported.
    summary.alarms = {
        AlarmSummary{.name = "overcharge",
                     .rule = "V>14.6 for 2s clear V<14.4",
                     .record = {.raises = 2,
                                .firstRaise = platform::LocalTime{2027, 1, 3, 14, 30, 5},
                                .lastRaise = platform::LocalTime{2027, 1, 3, 15, 2, 11},
                                .longestSpellSeconds = 182,
                                .raised = true,
                                .spellSeconds = 20}},
        AlarmSummary{.name = "fuse",
                     .rule = "A>5",
                     .record = {.raises = 1,
                                .firstRaise = platform::LocalTime{2027, 1, 3, 14, 31, 0},
                                .lastRaise = platform::LocalTime{2027, 1, 3, 14, 31, 0},
                                .longestSpellSeconds = 45}},
        AlarmSummary{.name = "a \"quoted\" rule", .rule = "V<1", .record = {}},
    };
    return summary;
}

TEST(RunSummary, EachAlarmRuleHasALine) {
    const std::vector<std::string> lines = summaryLines(withAlarms());
    // Stepping back three from end() is undefined on a shorter vector, so the test has to stop
    // here first.
    ASSERT_GE(lines.size(), 3U);
    // Alarm lines close the list. 182 s is written as 3 min 2 s, and a rule raised once gives its
    // first time without repeating it as the last.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{
                  "alarm overcharge (V>14.6 for 2s clear V<14.4): raised 2 times, first "
                  "2027-01-03 14:30:05, last 2027-01-03 15:02:11, longest 3 min 2 s, still "
                  "raised at the end",
                  "alarm fuse (A>5): raised 1 time, first 2027-01-03 14:31:00, longest 45 s",
                  "alarm a \"quoted\" rule (V<1): never raised"}));
}

TEST(RunSummary, AlarmsInJsonByName) {
    const std::string json = summaryJson(withAlarms());
    // Unlike the lines, the JSON gives both times of a single raise, and null for a rule that was
    // not raised. The three braces at the end close the last rule, the alarms and the whole
    // summary.
    const std::string alarms =
        ",\"alarms\":{\"overcharge\":{\"rule\":\"V>14.6 for 2s clear V<14.4\",\"raises\":2,"
        "\"first_raise\":\"2027-01-03 14:30:05\",\"last_raise\":\"2027-01-03 15:02:11\","
        "\"longest_seconds\":182,\"raised_at_end\":true},"
        "\"fuse\":{\"rule\":\"A>5\",\"raises\":1,\"first_raise\":\"2027-01-03 14:31:00\","
        "\"last_raise\":\"2027-01-03 14:31:00\",\"longest_seconds\":45,\"raised_at_end\":false},"
        "\"a \\\"quoted\\\" rule\":{\"rule\":\"V<1\",\"raises\":0,\"first_raise\":null,"
        "\"last_raise\":null,\"longest_seconds\":0,\"raised_at_end\":false}}}";
    // A shorter JSON would make the unsigned difference below wrap round, and substr would throw.
    ASSERT_GE(json.size(), alarms.size());
    EXPECT_EQ(json.substr(json.size() - alarms.size()), alarms);
}

TEST(RunSummary, WithoutAFrameTheRangesAreMissing) {
    RunSummary summary;
    summary.wattHours = "0";
    summary.ampHours = "0";
    const std::vector<std::string> lines = summaryLines(summary);
    // These indexes rest on the five lines before the ranges being written even when their counts
    // are zero.
    EXPECT_EQ(lines.at(4), "port silent: 0 times");
    EXPECT_EQ(lines.at(5), "voltage: no frame decoded");
    EXPECT_EQ(lines.at(6), "current: no frame decoded");
    EXPECT_EQ(lines.back(), "clock: never started");
    const std::string json = summaryJson(summary);
    EXPECT_NE(json.find("\"voltage\":null,\"current\":null,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"ended_by\":null,\"clock\":null,\"alarms\":{}}"), std::string::npos)
        << json;
}

// A clock stopped while no fresh reading came has no span of readings: its figures are
// missing, not zero.
TEST(RunSummary, AClockThatSawNoReadingHasNoRange) {
    RunSummary summary = sample();
    summary.clock.minVolts.reset();
    summary.clock.maxAmps.reset();
    // The totals at the stop are still given; only the range gives way to words.
    EXPECT_EQ(summaryLines(summary).back(),
              "at the stop: 0.0490 Wh, 0.0040 Ah; while the clock ran: no fresh reading");
    const std::string json = summaryJson(summary);
    EXPECT_NE(json.find("\"min_voltage\":null,\"max_current\":null}"), std::string::npos) << json;
}

TEST(RunSummary, ALongRunAlsoInDaysHoursMinutesAndSeconds) {
    struct Case {
        double seconds;
        const char* line;
    };
    // The parts appear from 60 s on, judged before rounding: 59.96 s prints as 60.0 without them.
    // 7507.25 s is 2 x 3600 + 5 x 60 + 7 with the fraction dropped, and 86400 s shows that zero
    // hours and minutes are left out while the seconds stay.
    for (const Case c : {Case{59.96, "ran 60.0 s"}, Case{60.0, "ran 60.0 s (1 min 0 s)"},
                         Case{7507.25, "ran 7507.3 s (2 h 5 min 7 s)"},
                         Case{90061.0, "ran 90061.0 s (1 d 1 h 1 min 1 s)"},
                         Case{86400.0, "ran 86400.0 s (1 d 0 s)"}}) {
        RunSummary summary;
        summary.seconds = c.seconds;
        EXPECT_EQ(summaryLines(summary).front(), c.line) << c.seconds;
    }
}

// The figures come from the running monitor: its daily log's lines, its decoder's frames, its
// port's losses and reopens, and the totals' boxes.
TEST(RunSummary, OfARunningMonitor) {
    testing::VirtualTime time;
    testing::FakeSerialDevice device;
    testing::FakeFiles files;
    Monitor monitor(Services{time.clock(), device, files});
    MainForm& form = monitor.form;
    // The timers are handed to the virtual time before the window starts, so that advance() makes
    // them tick.
    for (platform::Timer* timer : {&form.时钟1, &form.时钟2, &monitor.portReconnect().timer()}) {
        time.drive(*timer);
    }
    monitor.initMainWindow();
    monitor.portReconnect().setEnabled(true);
    form.按钮1.click();
    form.按钮2.click();
    form.记录数据选择框.setChecked(1);
    device.deliver(testing::hexBytes("A1 07 00 10 01 02 03 04 05 00 01 02 03 04"));
    // 0C stands where the frame before has the digit 01. It is no decimal digit, so the frame
    // counts as noise and leaves the highest voltage at 12.345.
    device.deliver(testing::hexBytes("A1 07 00 10 0C 02 03 04 05 00 01 02 03 04"));
    time.advance(1500);
    device.vanish();
    // Gives the reconnect's timer time to open the port again, which the next frame needs to
    // arrive and be decoded.
    time.advance(2000);
    device.deliver(testing::hexBytes("A2 07 00 20 00 00 05 00 00 00 00 02 05 00"));

    // Length and ending are handed in, not measured; 3.5 s matches the 1500 ms and 2000 ms
    // advanced above.
    const RunSummary summary = summarizeRun(monitor, 3.5, "--for");
    EXPECT_EQ(summary.seconds, 3.5);
    EXPECT_EQ(summary.linesWritten, 2);  // the tick at 1 s starts the file with its header
    EXPECT_EQ(summary.linesLost, 0);
    EXPECT_EQ(summary.frames.decoded, 2);
    EXPECT_EQ(summary.frames.noise, 1);
    EXPECT_EQ(summary.frames.volts.min, 5.0);
    EXPECT_EQ(summary.frames.volts.max, 12.345);
    EXPECT_EQ(summary.frames.amps.max, 2.5);
    // The means as the boxes would show them, with their decimals.
    EXPECT_EQ(summaryLines(summary).at(5), "voltage: min 5, mean 8.673, max 12.345 V");
    // The two decoded frames give (1.234 + 2.5) / 2 = 1.867 A, as they give 17.345 / 2 = 8.6725,
    // shown as 8.673 V, above.
    EXPECT_EQ(summaryLines(summary).at(6), "current: min 1.234, mean 1.867, max 2.5 A");
    EXPECT_EQ(summary.port.losses, 1);
    EXPECT_EQ(summary.port.reopens, 1);
    EXPECT_EQ(summary.wattHours, form.瓦时显示框.text());
    // Two totals still at zero would agree as well, so the comparison above needs this to mean
    // anything.
    EXPECT_NE(summary.wattHours, "0");
    EXPECT_EQ(summary.ampHours, form.安时显示框.text());
    EXPECT_EQ(summary.endedBy, "--for");
    ASSERT_TRUE(summary.clock.started);
    EXPECT_EQ(summary.clock.started->secondsIntoRun, 0) << "started by the click before a tick";
    EXPECT_FALSE(summary.clock.stopped);
}

}  // namespace
}  // namespace pemvora::app
