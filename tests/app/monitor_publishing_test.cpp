#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/monitor.h"
#include "platform/testing/fake_files.h"
#include "platform/testing/fake_publisher.h"
#include "platform/testing/fake_serial_device.h"
#include "platform/testing/hex.h"
#include "platform/testing/virtual_time.h"

namespace pemvora::app {
namespace {

constexpr const char* kAvailability = "pemvora/bench-com1/availability";
constexpr const char* kFrame = "A1 07 00 10 01 02 03 04 05 00 01 02 03 04";

// The publication as the event table binds it: 时钟2's tick after the watchdog, and 端口1's
// changes, with the availability following the watchdog's verdict.
class MonitorPublishingTest : public ::testing::Test {
protected:
    MonitorPublishingTest() : time({2024, 3, 15, 14, 30, 0}) {
        time.drive(monitor.form.时钟2);
        monitor.initMainWindow();
        // publishTo has to precede the first use of publication(), and the link event precedes the
        // port's opening, so the publication is already connected when the port opens.
        monitor.publishTo(
            publisher, publish::PublicationSettings{publish::Topics{"bench-com1", "homeassistant"},
                                                    false, "mqtt://127.0.0.1:1883"});
        publisher.connected = true;
        monitor.publication()->onLink(platform::LinkEvent{platform::LinkState::Connected, "", 0});
        monitor.form.串口号.select(0);
        monitor.form.按钮1.click();
    }

    void frame() { device.deliver(testing::hexBytes(kFrame)); }
    // Seconds of 时钟2's ticks, a frame in each when `sending`.
    void seconds(int count, bool sending) {
        for (int i = 0; i < count; ++i) {
            if (sending) {
                // Posted 100 ms into the second, the frame arrives while advance runs and before
                // the tick at 1000 ms, which then finds fresh readings.
                time.post(100, [this] { frame(); });
            }
            time.advance(1000);
        }
    }
    // Payloads in the order sent, repeats included, so comparing the whole list also shows that an
    // unchanged state is not announced again.
    std::vector<std::string> availabilities() const {
        std::vector<std::string> said;
        for (const platform::Message& message : publisher.on(kAvailability)) {
            said.push_back(message.payload);
        }
        return said;
    }

    testing::VirtualTime time;
    testing::FakeSerialDevice device;
    testing::FakeFiles files;
    testing::FakePublisher publisher;
    // Declared last because it is built from time, device and files: members are destroyed in
    // reverse order, so the monitor goes first.
    Monitor monitor{Services{time.clock(), device, files}};
};

TEST_F(MonitorPublishingTest, OnlineWhileTheWatchdogKeepsTheReadings) {
    EXPECT_EQ(availabilities(), (std::vector<std::string>{"offline"})) << "no frame yet";
    seconds(2, true);
    EXPECT_EQ(availabilities(), (std::vector<std::string>{"offline", "online"}));
    seconds(3, false);
    EXPECT_EQ(monitor.form.电压显示框.text(), "0");
    EXPECT_EQ(availabilities(), (std::vector<std::string>{"offline", "online", "offline"}))
        << "offline at the tick whose watchdog zeroes the readings";
    // An hour on, the silent stamp's minute and second come round again: still offline.
    seconds(3600, false);
    EXPECT_EQ(availabilities().size(), 3U);
    seconds(1, true);
    EXPECT_EQ(availabilities().back(), "online");
}

TEST_F(MonitorPublishingTest, AClosedOrLostPortIsOfflineAtOnceAndOnlineAgainWithAFrame) {
    seconds(2, true);
    ASSERT_EQ(availabilities().back(), "online");
    monitor.form.按钮4.click();
    EXPECT_EQ(availabilities().back(), "offline") << "at the close, without waiting for a tick";
    monitor.form.按钮1.click();
    seconds(1, false);
    EXPECT_EQ(availabilities().back(), "offline") << "the readings from before the close";
    seconds(1, true);
    EXPECT_EQ(availabilities().back(), "online");
    // No time passes after this, so the fifth entry has to come from the loss itself, not from a
    // later tick.
    device.vanish();
    EXPECT_EQ(availabilities(),
              (std::vector<std::string>{"offline", "online", "offline", "online", "offline"}));
}

// The event table hands each raise and clear of the alarms to the publication, the window's and
// the logger's alike: a reading rule on the frames, a silent rule on their absence.
TEST_F(MonitorPublishingTest, TheAlarmsRaisesAndClearsReachTheBroker) {
    constexpr const char* kHot = "pemvora/bench-com1/alarm/hot/state";
    constexpr const char* kQuiet = "pemvora/bench-com1/alarm/quiet/state";
    std::vector<history::AlarmRule> rules;
    for (const char* text : {"hot=V>12.3", "quiet=silent for 3s"}) {
        history::ConditionError error;
        std::optional<history::AlarmRule> rule = history::parseAlarmRule(text, error);
        ASSERT_TRUE(rule) << error.text();
        rules.push_back(std::move(*rule));
    }
    monitor.setAlarms(std::move(rules));
    // The rules came after the first connection: the link comes back.
    monitor.publication()->onLink(platform::LinkEvent{platform::LinkState::Connected, "", 0});
    const auto said = [this](const char* topic) {
        std::vector<std::string> payloads;
        for (const platform::Message& message : publisher.on(topic)) {
            EXPECT_TRUE(message.retained) << topic;
            payloads.push_back(message.payload);
        }
        return payloads;
    };
    EXPECT_EQ(said(kHot), (std::vector<std::string>{"OFF"}));
    seconds(2, true);
    EXPECT_EQ(said(kHot), (std::vector<std::string>{"OFF", "ON"})) << "12.345 V";
    seconds(4, false);
    EXPECT_EQ(said(kQuiet), (std::vector<std::string>{"OFF", "ON"}));
    EXPECT_EQ(said(kHot), (std::vector<std::string>{"OFF", "ON"})) << "raised while silent";
    seconds(1, true);
    EXPECT_EQ(said(kQuiet), (std::vector<std::string>{"OFF", "ON", "OFF"}));
}

}  // namespace
}  // namespace pemvora::app
