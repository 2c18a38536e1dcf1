/*
 * Checks the tips of the record box, the lamp and the port list, and the colour of the record
 * box's caption. Each test builds a form, gives a WindowTexts its describers and status objects,
 * and compares its answers with the expected text. Several tests change a source after handing it
 * over, so they pass only when the answer is worked out at the moment of asking. The larger tests
 * walk a table of cases and name the current one in any failure.
 */
#include "app/window_texts.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "app/window_layout.h"
#include "history/alarm_rules.h"
#include "history/log_status.h"
#include "platform/testing/fake_serial_device.h"

namespace pemvora::app {
namespace {

// The lookup's result is dereferenced unchecked, so `member` has to be a control that the window
// layout lists.
const ControlLayout& rowOf(const FormMember& member) {
    return *findControl(member);
}

// The two times differ by six seconds, so a tip that took the time of the latest loss instead of
// the first would read 14:30:07 and fail.
constexpr platform::LocalTime kFirstLoss{2024, 3, 15, 14, 30, 1};
constexpr platform::LocalTime kLater{2024, 3, 15, 14, 30, 7};
const std::string kPath = "/opt/pemvora/QUMA2024315.csv";
const std::string kDirectory = "cannot open QUMA2024315.csv: is a directory";
// Built from kDirectory and so has to stay below it: strings at namespace scope in one file are
// initialised in the order they are defined.
const std::string kLossText = "lines lost from 2024-03-15 14:30:01 on: " + kDirectory;

// The record box: its tip and whether its caption is red, from the log's path as the window is
// told it and what became of the log's lines.
TEST(WindowTexts, RecordBox) {
    struct Case {
        const char* name;
        std::string path;  // the describer's answer; none when empty
        // Run on the status after the texts have been given it, to bring about the state the case
        // names.
        std::function<void(history::LogStatus&)> happened;
        std::string tip;
        bool red;
    };
    const Case cases[] = {
        {"nothing known yet", "", [](history::LogStatus&) {}, "", false},
        {"the log's path", kPath, [](history::LogStatus&) {}, kPath, false},
        {"lines written: the path alone", kPath,
         [](history::LogStatus& s) { s.lineWritten(kFirstLoss, kPath); }, kPath, false},
        {"lines lost while a log path is shown: the tip holds the loss reason and the path, and "
         "the box is red",
         kPath, [](history::LogStatus& s) { s.lineLost(kFirstLoss, kDirectory); },
         kLossText + "\n" + kPath, true},
        {"lines lost without a path: the loss alone", "",
         [](history::LogStatus& s) { s.lineLost(kFirstLoss, kDirectory); }, kLossText, true},
        {"a loss whose reason changed: since the first line lost, the latest reason", kPath,
         [](history::LogStatus& s) {
             s.lineLost(kFirstLoss, kDirectory);
             s.lineLost(kLater, "cannot write QUMA2024315.csv: disk full");
         },
         "lines lost from 2024-03-15 14:30:01 on: cannot write QUMA2024315.csv: disk full\n" +
             kPath,
         true},
        {"a line written again ends the loss", kPath,
         [](history::LogStatus& s) {
             s.lineLost(kFirstLoss, kDirectory);
             s.lineWritten(kLater, kPath);
         },
         kPath, false},
        {"the record box unticked ends the loss", kPath,
         [](history::LogStatus& s) {
             s.lineLost(kFirstLoss, kDirectory);
             s.nothingLost();
         },
         kPath, false},
    };
    const ControlLayout& box = rowOf(&MainForm::记录数据选择框);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MainForm form;
        history::LogStatus status;
        WindowTexts texts(form);
        // An empty path stands for no describer being set at all, not for one that answers with
        // empty text.
        if (!c.path.empty()) {
            texts.setLogPath([&c] { return c.path; });
        }
        texts.setLogStatus(status);
        // The status changes only now, after it was handed over, so a tip or colour fixed when
        // setLogStatus was called would fail here.
        c.happened(status);
        EXPECT_EQ(texts.tip(&MainForm::记录数据选择框), c.tip);
        EXPECT_EQ(texts.losingLines(), c.red);
        // Without a loss the caption has to keep the colour from its layout row, including after a
        // loss that has ended.
        EXPECT_EQ(texts.textColor(box), c.red ? std::optional(platform::kRed) : box.textColor);
        // No other control turns red with the box.
        const ControlLayout& volts = rowOf(&MainForm::电压显示框);
        EXPECT_EQ(texts.textColor(volts), volts.textColor);
    }
}

TEST(WindowTexts, RecordBoxWithoutALogStatusShowsThePath) {
    const MainForm form;
    WindowTexts texts(form);
    // With neither a describer nor a status there is nothing to tell, and the tip is empty.
    EXPECT_EQ(texts.tip(&MainForm::记录数据选择框), "");
    std::string path = kPath;
    // Captures the variable by reference, so the new path assigned below reaches the describer
    // without setting it again.
    texts.setLogPath([&path] { return path; });
    EXPECT_EQ(texts.tip(&MainForm::记录数据选择框), kPath);
    path = "/opt/pemvora/QUMA2024316.csv";  // the date turned: asked afresh each time
    EXPECT_EQ(texts.tip(&MainForm::记录数据选择框), path);
    EXPECT_FALSE(texts.losingLines());
    EXPECT_EQ(texts.textColor(rowOf(&MainForm::记录数据选择框)),
              rowOf(&MainForm::记录数据选择框).textColor);
}

// The lamp: why the port failed, while it has, then the broker link when there is one.
TEST(WindowTexts, Lamp) {
    // The port's history before the tip is asked for. Refused and StoppedAfterFailure begin with
    // the same failed open; only the stop that follows tells them apart.
    enum class Port { Closed, Open, Refused, Lost, StoppedAfterFailure };
    struct Case {
        const char* name;
        Port port;
        std::string link;  // none when empty
        std::string tip;
    };
    const std::string link = "connected to mqtt://127.0.0.1:1883 as pemvora/bench-com9";
    const Case cases[] = {
        {"never opened, nothing published", Port::Closed, "", ""},
        {"open", Port::Open, "", ""},
        {"an open refused: why", Port::Refused, "", "COM9: no such device"},
        {"the open port lost: why", Port::Lost, "", "device lost"},
        {"stopped by hand after a failure: nothing", Port::StoppedAfterFailure, "", ""},
        {"closed, publishing: the link alone", Port::Closed, link, "MQTT: " + link},
        {"open, publishing: the link alone", Port::Open, "reconnecting in 4 s",
         "MQTT: reconnecting in 4 s"},
        {"refused, publishing: why, then the link", Port::Refused, link,
         "COM9: no such device\nMQTT: " + link},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The device outlives the form, whose port still holds it when it is destroyed.
        testing::FakeSerialDevice device;
        MainForm form;
        form.端口1.attach(device);
        form.端口1.setPortNumber(9);
        switch (c.port) {
            case Port::Closed:
                break;
            case Port::Open:
                ASSERT_TRUE(form.端口1.start());
                break;
            case Port::Refused:
                // The expected tip repeats this reason word for word, so the "COM9:" in the table
                // comes from here.
                device.refuseOpen("COM9: no such device");
                ASSERT_FALSE(form.端口1.start());
                break;
            case Port::Lost:
                ASSERT_TRUE(form.端口1.start());
                // The port has to be open first: this case is about losing a running port, not
                // about an open that fails.
                device.vanish("device lost");
                break;
            case Port::StoppedAfterFailure:
                device.refuseOpen("COM9: no such device");
                ASSERT_FALSE(form.端口1.start());
                // The stop comes after a failed open, so it has no open port to close; what the
                // case checks is that the reason is gone from the tip.
                form.端口1.stop();
                break;
        }
        WindowTexts texts(form);
        // Cases without a link are checked twice, once with no describer and once with one that
        // answers empty text. Neither may leave a bare "MQTT: " line.
        if (c.link.empty()) {
            EXPECT_EQ(texts.tip(&MainForm::外形框1), c.tip) << "without a link describer";
        }
        texts.setLink([&c] { return c.link; });
        EXPECT_EQ(texts.tip(&MainForm::外形框1), c.tip);
    }
}

// Sets `alarms` to watch `rules`, each a rule's text, and plays one fresh tick a second from
// 14:30:00 on with each of `volts` in the voltage box and 5.500 A in the current box.
void play(history::Alarms& alarms, const std::vector<std::string>& rules,
          const std::vector<std::string>& volts) {
    std::vector<history::AlarmRule> parsed;
    for (const std::string& text : rules) {
        history::ConditionError error;
        // A rule that does not parse fails the test without ending it, and the check below keeps
        // its empty result from being dereferenced.
        const auto rule = history::parseAlarmRule(text, error);
        EXPECT_TRUE(rule) << text;
        if (rule) {
            parsed.push_back(*rule);
        }
    }
    // The rules go in before the first tick, so each reading is judged by all of them.
    alarms.setRules(std::move(parsed));
    for (std::size_t i = 0; i < volts.size(); ++i) {
        // The index gives both the frame count and the second: the third reading is frame 3 at
        // 14:30:02. The list therefore has to stay under 60 readings. Current and power are the
        // same in each tick, so rules such as A>5 and W>60 hold from the first one on.
        alarms.tick(history::TickReadings{.portOpen = true,
                                          .framesDecoded = static_cast<std::int64_t>(i) + 1,
                                          .fresh = true,
                                          .volts = volts[i],
                                          .amps = "5.500",
                                          .watts = "80.36"},
                    platform::LocalTime{2027, 1, 3, 14, 30, static_cast<int>(i)});
    }
}

// The lamp and the alarms: a line for each alarm raised now, with the time and reading of its
// raise, after the port's reason and the broker link.
TEST(WindowTexts, LampTellsOfRaisedAlarms) {
    struct Case {
        const char* name;
        std::vector<std::string> rules;
        std::vector<std::string> volts;  // one fresh tick each
        bool portRefused;
        std::string link;  // none when empty
        std::string tip;
    };
    // Readings of 14.500, 14.612, 14.650 and 14.700 first pass 14.6 at 14:30:01, and the two
    // seconds are up at 14:30:03, so the raise carries 14.700 V. A later 14.500 is below 14.6 but
    // not below 14.4, so it does not clear the alarm; 14.300 does.
    const std::string over = "overcharge=V>14.6 for 2s clear V<14.4";
    const Case cases[] = {
        // clang-format off
        {"no rule raised: nothing", {over}, {"14.612", "14.400"}, false, "", ""},
        {"a raise once held for 2 s: its time and reading", {over},
         {"14.500", "14.612", "14.650", "14.700"}, false, "",
         "alarm overcharge raised at 14:30:03: 14.700 V"},
        {"raised on: the raise's reading, not the latest", {over},
         {"14.612", "14.650", "14.900", "14.700", "14.500"}, false, "",
         "alarm overcharge raised at 14:30:02: 14.900 V"},
        {"cleared: nothing", {over},
         {"14.612", "14.650", "14.900", "14.300", "14.300", "14.300"}, false, "", ""},
        {"each raised rule in the rules' order, after the port's reason and the link",
         {"low=V<100", over, "load=A>5"}, {"14.612", "14.650", "14.700"}, true, "connected",
         "COM9: no such device\nMQTT: connected\nalarm low raised at 14:30:00: 14.612 V\n"
         "alarm overcharge raised at 14:30:02: 14.700 V\nalarm load raised at 14:30:00: 5.500 A"},
        {"a rule without a name: its text", {"W>60"}, {"12.000"}, false, "connected",
         "MQTT: connected\nalarm W>60 raised at 14:30:00: 80.36 W"},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FakeSerialDevice device;
        MainForm form;
        form.端口1.attach(device);
        form.端口1.setPortNumber(9);
        if (c.portRefused) {
            device.refuseOpen("COM9: no such device");
            ASSERT_FALSE(form.端口1.start());
        }
        history::Alarms alarms;
        // The ticks are played before the texts get the alarms, so the tip has to come from the
        // alarms' present state and not from hearing of each raise.
        play(alarms, c.rules, c.volts);
        WindowTexts texts(form);
        texts.setLink([&c] { return c.link; });
        texts.setAlarms(alarms);
        // In the case with three rules, low and load are raised at 14:30:00 and overcharge only at
        // 14:30:02, yet overcharge stands between them: the lines follow the order of the rules,
        // not of the raises.
        EXPECT_EQ(texts.tip(&MainForm::外形框1), c.tip);
    }
}

// The port list: each item's port number and the device it reaches; the closed list's tip is
// that of the item it shows.
TEST(WindowTexts, PortList) {
    MainForm form;
    WindowTexts texts(form);
    EXPECT_EQ(texts.portItemTip(2), "") << "no describer";
    EXPECT_EQ(texts.tip(&MainForm::串口号), "");
    texts.setPortDescriber(
        [](int n) { return n == 3 ? std::string("/dev/ttyUSB0") : std::string("none"); });
    // Items count from 0 and ports from 1, so item 2 is COM3, and the describer is asked for port
    // 3.
    EXPECT_EQ(texts.portItemTip(2), "COM3: /dev/ttyUSB0");
    EXPECT_EQ(texts.portItemTip(0), "COM1: none");
    EXPECT_EQ(texts.portItemTip(19), "COM20: none");
    // The list has 20 items, 0 to 19, so index 20 gets empty text instead of a COM21.
    EXPECT_EQ(texts.portItemTip(20), "") << "past the last item";
    // The form starts with the first item selected, so the closed list tells of COM1.
    EXPECT_EQ(texts.tip(&MainForm::串口号), "COM1: none");
    form.串口号.select(2);
    // Selecting on the form is enough; the texts are not told of it and read the selection when
    // asked.
    EXPECT_EQ(texts.tip(&MainForm::串口号), "COM3: /dev/ttyUSB0");
}

// Controls whose tip says nothing of the program's state have none.
TEST(WindowTexts, OtherControlsHaveNoTip) {
    const MainForm form;
    WindowTexts texts(form);
    // The describers all have something to say, so a control that wrongly picked up one of their
    // texts would show it.
    texts.setLogPath([] { return kPath; });
    texts.setLink([] { return std::string("connected"); });
    texts.setPortDescriber([](int) { return std::string("/dev/ttyUSB0"); });
    // Goes through the layout table itself, so a control added there is checked here too and needs
    // an exception below if it is to have a tip.
    for (const ControlLayout& row : windowControls()) {
        if (row.member == FormMember{&MainForm::记录数据选择框} ||
            row.member == FormMember{&MainForm::外形框1} ||
            row.member == FormMember{&MainForm::串口号}) {
            continue;
        }
        EXPECT_EQ(texts.tip(row.member), "") << row.name;
    }
}

}  // namespace
}  // namespace pemvora::app
