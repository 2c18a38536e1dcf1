/*
 * Drives a meter's publication step by step and checks the messages it hands to a fake publisher:
 * states, availability, clock events, alarm states and discovery configs. The fixture stands in
 * for the event table: it owns the port, the boxes, the watchdog's flags and the alarms, passes on
 * their change notices and moves the clock. A test makes its settings first, since the publication
 * is built at its first use. The publisher's connected flag is separate from the link events, so a
 * test can have messages refused before the publication hears of a loss.
 */
#include "publish/meter_publication.h"

#include <gtest/gtest.h>

#include <ostream>

#include "platform/testing/fake_clock.h"
#include "platform/testing/fake_publisher.h"
#include "platform/testing/fake_serial_device.h"
#include "publish/mqtt_options.h"

namespace pemvora::publish {
namespace {

using platform::LinkEvent;
using platform::LinkState;

constexpr const char* kState = "pemvora/bench-com1/state";
constexpr const char* kAvailability = "pemvora/bench-com1/availability";

class MeterPublicationTest : public ::testing::Test {
protected:
    MeterPublicationTest() : clock({2024, 3, 15, 14, 30, 5}) {
        // 28800 s is the +08:00 in the expected timestamps; the time given to the clock above is
        // local time.
        clock.setUtcOffset(28800);
        port.attach(device);
        port.setPortNumber(1);
        // As the event table binds it: the watchdog hears of a close or a loss first.
        portChanges = port.changed.subscribe([this] {
            // The notice does not say what has changed, so the port is asked: only a closed port
            // makes the watchdog forget its readings.
            if (!port.isOpen()) {
                history::forgetReadings(stamp, watchdog);
            }
            // Null until publication() is first called. A test may open the port before that, and
            // there is nobody to tell then.
            if (publication_) {
                publication_->portChanged();
            }
        });
        alarmChanges = alarms.changed.subscribe([this] {
            if (publication_) {
                publication_->alarmChanged();
            }
        });
    }

    // The publication, built once the test has chosen its settings.
    MeterPublication& publication() {
        // `discovery` is read at the first call only, so a test has to set it before anything that
        // leads here, connect() and tick() included. The boxes are seen live: a setText made later
        // shows in the next state.
        if (!publication_) {
            publication_ = std::make_unique<MeterPublication>(
                PublicationControls{.端口1 = port,
                                    .电压显示框 = volts,
                                    .电流显示框 = amps,
                                    .功率显示框 = watts,
                                    .电阻显示框 = ohms,
                                    .瓦时显示框 = wattHours,
                                    .安时显示框 = ampHours,
                                    .天数 = days,
                                    .小时 = hours,
                                    .分钟 = minutes,
                                    .秒数 = seconds},
                watchdog, alarms, clock, publisher,
                PublicationSettings{Topics{"bench-com1", "homeassistant"}, discovery,
                                    "mqtt://127.0.0.1:1883"});
        }
        return *publication_;
    }

    // The watchdog's verdict at its last tick.
    void freshReadings(bool fresh = true) { watchdog.readingsFresh = fresh; }

    void connect() {
        // The flag has to be set first, because onLink sends the retained messages at once and the
        // publisher must take them by then. The event's fields are the state, a reason text and
        // the seconds until the next attempt.
        publisher.connected = true;
        publication().onLink(LinkEvent{LinkState::Connected, {}, 0});
    }

    // One second passes and 时钟2 ticks.
    void tick() {
        clock.advanceSeconds(1);
        publication().tick();
    }

    // One second passes and 时钟2 ticks with a new frame of `voltsText` on the open port: the
    // alarms look at it, then the publication ticks, as the event table orders them.
    void readingTick(const std::string& voltsText) {
        volts.setText(voltsText);
        clock.advanceSeconds(1);
        // The count has to rise with each reading, as this is what marks the frame as a new one
        // for the alarms.
        ++frames;
        const std::string v = volts.text();
        const std::string a = amps.text();
        const std::string w = watts.text();
        const std::string r = ohms.text();
        // Open and fresh are claimed here whatever the port's real state is. The alarm tests never
        // start the port, so the alarms judge the readings while the publication sends no meter
        // state.
        alarms.tick(history::TickReadings{.portOpen = true,
                                          .portLosses = 0,
                                          .framesDecoded = frames,
                                          .fresh = true,
                                          .volts = v,
                                          .amps = a,
                                          .watts = w,
                                          .ohms = r},
                    clock.now());
        publication().tick();
    }

    // The payloads come oldest first. The retained flag is checked on the way, so callers need to
    // compare the payloads only.
    std::vector<std::string> availabilities() const {
        std::vector<std::string> payloads;
        for (const platform::Message& m : publisher.on(kAvailability)) {
            EXPECT_TRUE(m.retained);
            payloads.push_back(m.payload);
        }
        return payloads;
    }

    testing::FakeClock clock;
    testing::FakeSerialDevice device;
    platform::SerialPort port;
    platform::EditBox stamp{"1805"}, volts{"12.345"}, amps{"1.234"}, watts{"15.234"},
        ohms{"10.004"}, wattHours{"0.1234"}, ampHours{"0.0100"}, days{"0"}, hours{"1"},
        minutes{"0"}, seconds{"5"};
    history::WatchdogGlobals watchdog;
    history::Alarms alarms;
    std::int64_t frames = 0;
    bool discovery = true;
    testing::FakePublisher publisher;

private:
    // The order of these members matters at the end: they are destroyed in reverse, so the two
    // subscriptions go first, then the publication, and only then the port, boxes, alarms and
    // publisher that it uses.
    std::unique_ptr<MeterPublication> publication_;
    platform::Notifier::Subscription portChanges;
    platform::Notifier::Subscription alarmChanges;
};

TEST_F(MeterPublicationTest, OneStateATickWhileThePortIsOpenWithTheBoxesTexts) {
    connect();
    tick();
    EXPECT_TRUE(publisher.on(kState).empty()) << "port closed: no state";
    ASSERT_TRUE(port.start());
    freshReadings();
    tick();
    ohms.setText("-OVLD-");
    seconds.setText("6");
    tick();
    const auto states = publisher.on(kState);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_FALSE(states[0].retained);
    // Two ticks after 14:30:05 make 14:30:07; the first of them sent nothing. The numbers are the
    // boxes' own texts, so the charge keeps its zeros as 0.0100. One hour and 5 seconds are 3600 +
    // 5 = 3605 s elapsed.
    EXPECT_EQ(states[0].payload,
              "{\"time\":\"2024-03-15T14:30:07+08:00\",\"voltage\":12.345,\"current\":1.234,"
              "\"power\":15.234,\"resistance\":10.004,\"energy\":0.1234,\"charge\":0.0100,"
              "\"elapsed\":3605}");
    // An overload text is no JSON number. The key stays and its value becomes null, so the payload
    // still parses and the other quantities still arrive.
    EXPECT_NE(states[1].payload.find("\"resistance\":null"), std::string::npos);
    EXPECT_NE(states[1].payload.find("\"elapsed\":3606}"), std::string::npos);
    port.stop();
    tick();
    // The tick after stop() has added nothing to the two states.
    EXPECT_EQ(publisher.on(kState).size(), 2u);
}

// The elapsed time goes out in seconds, days included: a clock past one day.
TEST_F(MeterPublicationTest, TheElapsedTimeCountsTheClocksDays) {
    struct Case {
        const char* days;
        const char* hours;
        const char* minutes;
        const char* seconds;
        const char* elapsed;
    };
    // Worked out for the second row: 2 × 86400 + 3 × 3600 + 4 × 60 + 5 = 172800 + 10800 + 240 + 5
    // = 183845. The brace at the end of each expected text makes sure that no further digit
    // follows and that elapsed is the last member.
    const Case cases[] = {
        {"1", "0", "0", "0", "\"elapsed\":86400}"},
        {"2", "3", "4", "5", "\"elapsed\":183845}"},
        {"99", "23", "59", "59", "\"elapsed\":8639999}"},
    };
    connect();
    ASSERT_TRUE(port.start());
    for (const Case& c : cases) {
        days.setText(c.days);
        hours.setText(c.hours);
        minutes.setText(c.minutes);
        seconds.setText(c.seconds);
        tick();
        const std::string state = publisher.on(kState).back().payload;
        EXPECT_NE(state.find(c.elapsed), std::string::npos) << c.days << " days: " << state;
    }
}

TEST_F(MeterPublicationTest, AvailabilityFollowsFreshnessAndThePort) {
    ASSERT_TRUE(port.start());
    freshReadings();
    connect();
    // The connection itself sends the availability, without waiting for a tick.
    EXPECT_EQ(availabilities(), (std::vector<std::string>{"online"}));
    tick();
    tick();
    EXPECT_EQ(availabilities().size(), 1u) << "unchanged: not sent again";
    freshReadings(false);  // the stamp is 3 s old: the watchdog zeroes the readings
    tick();
    EXPECT_EQ(availabilities(), (std::vector<std::string>{"online", "offline"}));
    // A second tick with stale readings sends no second "offline"; the full list at the end of the
    // test would show it.
    tick();
    freshReadings();
    tick();
    EXPECT_EQ(availabilities().back(), "online");
    // The loss reaches the fixture's port callback, which lets the watchdog forget the readings
    // and then calls portChanged(), and that sends the message.
    device.vanish();
    EXPECT_EQ(availabilities().back(), "offline") << "at the loss, without waiting for a tick";
    ASSERT_TRUE(port.start());
    freshReadings();
    tick();
    EXPECT_EQ(availabilities().back(), "online");
    port.stop();
    // A deliberate stop() has the same effect as a loss, again without a tick. The whole list also
    // shows that none of the steps above sent the same payload twice in a row.
    EXPECT_EQ(availabilities(), (std::vector<std::string>{"online", "offline", "online", "offline",
                                                          "online", "offline"}));
}

TEST_F(MeterPublicationTest, StatesWithoutAConnectionAreCountedAndTheCountReported) {
    ASSERT_TRUE(port.start());
    freshReadings();
    // This first tick builds the publication, after the port was opened and before any link event,
    // so its status starts as "connecting".
    tick();
    tick();
    EXPECT_TRUE(publisher.sent.empty());
    EXPECT_EQ(publication().linkStatus(), "connecting to mqtt://127.0.0.1:1883");
    connect();
    // Two ticks with the port open found no connection, so two states are counted. They are not
    // kept for later: after the next tick the topic holds one state, not three.
    EXPECT_EQ(publication().linkStatus(),
              "connected to mqtt://127.0.0.1:1883 as pemvora/bench-com1 (2 states dropped while "
              "disconnected)");
    tick();
    EXPECT_EQ(publisher.on(kState).size(), 1u);
    publisher.connected = false;
    publication().onLink(LinkEvent{LinkState::Lost, "The connection was lost", 0});
    tick();
    publication().onLink(LinkEvent{LinkState::Reconnecting, {}, 1});
    EXPECT_EQ(publication().linkStatus(), "reconnecting in 1 s");
    connect();
    // One tick was missed since the last report. The count starts again from zero at each
    // connection, so this says 1 and not 3, and the singular "state" goes with it.
    EXPECT_EQ(publication().linkStatus(),
              "connected to mqtt://127.0.0.1:1883 as pemvora/bench-com1 (1 state dropped while "
              "disconnected)");
    // No tick lies between this connection and the one before it, so nothing was dropped and the
    // remark in brackets disappears.
    connect();
    EXPECT_EQ(publication().linkStatus(),
              "connected to mqtt://127.0.0.1:1883 as pemvora/bench-com1");
}

TEST_F(MeterPublicationTest, EveryConnectionResendsTheRetainedMessages) {
    ASSERT_TRUE(port.start());
    freshReadings();
    connect();
    std::size_t retained = 0;
    for (const platform::Message& m : publisher.sent) {
        retained += m.retained ? 1 : 0;
    }
    // Six quantity sensors and the clock event make the seven configs. No alarm rules are set in
    // this test, so alarms add neither configs nor states.
    EXPECT_EQ(retained, 8u) << "seven discovery configs and the availability";
    EXPECT_EQ(publisher.sent.size(), 8u);
    // In this order Home Assistant already knows the entities when their availability comes.
    EXPECT_EQ(publisher.sent.back().topic, kAvailability) << "after the configs";
    publisher.sent.clear();
    publication().onLink(LinkEvent{LinkState::Lost, "The connection was lost", 0});
    connect();
    // All eight go out again although nothing has changed in between, since a broker that was
    // restarted may have lost its retained messages.
    EXPECT_EQ(publisher.sent.size(), 8u);
    EXPECT_EQ(publisher.on(kAvailability).size(), 1u);
}

// Each start and stop of the clock goes out once, not retained, as an event of Home
// Assistant's event entity; one that finds no connection waits for it.
TEST_F(MeterPublicationTest, TheClocksStartsAndStopsAreEventsSentOnce) {
    constexpr const char* kEvent = "pemvora/bench-com1/event";
    history::ClockRecord record;
    record.started =
        history::ClockEvent{.at = {2024, 3, 15, 14, 30, 5, 28800}, .secondsIntoRun = 0};
    record.latestStart = record.started;
    // The flag is true for a start and false for a stop. Without a connection the event is held
    // back for the next one, whereas a meter state would be dropped and counted.
    publication().clockChanged(record, true);
    EXPECT_TRUE(publisher.on(kEvent).empty()) << "no connection";
    connect();
    ASSERT_EQ(publisher.on(kEvent).size(), 1U) << "sent once connected";
    EXPECT_EQ(publisher.on(kEvent)[0].payload,
              "{\"event_type\":\"clock_started\",\"time\":\"2024-03-15T14:30:05+08:00\","
              "\"seconds\":0}");
    publication().onLink(LinkEvent{LinkState::Lost, "The connection was lost", 0});
    connect();
    // An event tells of something that happened, so repeating it at a new connection would read as
    // a second start. This sets it apart from the retained messages, which are repeated.
    EXPECT_EQ(publisher.on(kEvent).size(), 1U) << "once only";
    publisher.sent.clear();

    // From 14:30:05 to 14:35:10 are 5 minutes and 5 seconds, the 305 seconds given here.
    record.stopped =
        history::ClockEvent{.at = {2024, 3, 15, 14, 35, 10, 28800}, .secondsIntoRun = 305};
    record.stopReason = "V<3.0 for 5s";
    record.wattHours = "0.0490";
    record.ampHours = "0.0040";
    record.minVolts = 2.95;
    publication().clockChanged(record, false);
    const std::vector<platform::Message> events = publisher.on(kEvent);
    ASSERT_EQ(events.size(), 1U);
    EXPECT_FALSE(events[0].retained);
    // The energy and charge texts keep their last zero, as in 0.0490. The record was given a
    // lowest voltage but no highest current, so that key is written with null instead of being
    // left out.
    EXPECT_EQ(events[0].payload,
              "{\"event_type\":\"clock_stopped\",\"time\":\"2024-03-15T14:35:10+08:00\","
              "\"seconds\":305,\"reason\":\"V<3.0 for 5s\",\"watt_hours\":0.0490,"
              "\"amp_hours\":0.0040,\"min_voltage\":2.95,\"max_current\":null}");
}

TEST_F(MeterPublicationTest, WithoutDiscoveryOnlyStateAndAvailability) {
    discovery = false;
    ASSERT_TRUE(port.start());
    freshReadings();
    connect();
    tick();
    for (const platform::Message& m : publisher.sent) {
        EXPECT_EQ(m.topic.rfind("pemvora/bench-com1/", 0), 0u) << m.topic;
    }
    // One availability message from the connection and one state from the tick.
    EXPECT_EQ(publisher.sent.size(), 2u);
}

TEST_F(MeterPublicationTest, LinkStatusNamesTheBrokerAndTheReason) {
    struct Case {
        LinkEvent event;
        const char* status;
    };
    // A takeover without a reason text is stated as a fact; with one it is worded as a guess, "it
    // seems", and the text follows in brackets. The number in the last row is the delay in
    // seconds.
    const Case cases[] = {
        {{LinkState::Refused, "not authorised", 0},
         "refused by mqtt://127.0.0.1:1883: not authorised"},
        {{LinkState::Unreachable, "Connection refused", 0},
         "mqtt://127.0.0.1:1883 unreachable: Connection refused"},
        {{LinkState::Lost, "Keepalive timeout", 0},
         "connection to mqtt://127.0.0.1:1883 lost: Keepalive timeout"},
        {{LinkState::TakenOver, {}, 0},
         "connection to mqtt://127.0.0.1:1883 lost: another client connected as "
         "pemvora/bench-com1"},
        {{LinkState::TakenOver, "the broker closed 2 connections in a row", 0},
         "connection to mqtt://127.0.0.1:1883 lost: another client connected as "
         "pemvora/bench-com1, it seems (the broker closed 2 connections in a row)"},
        {{LinkState::Reconnecting, {}, 60}, "reconnecting in 60 s"},
    };
    int changes = 0;
    const auto subscription = publication().changed.subscribe([&changes] { ++changes; });
    for (const Case& c : cases) {
        publication().onLink(c.event);
        EXPECT_EQ(publication().linkStatus(), c.status);
    }
    EXPECT_EQ(changes, static_cast<int>(std::size(cases)));
    // The notice is tied to the status text and not to the event: six events with six different
    // texts gave six notices, and the last event repeated leaves the text as it was.
    publication().onLink(cases[std::size(cases) - 1].event);
    EXPECT_EQ(changes, static_cast<int>(std::size(cases))) << "the same status again is no change";
}

// A text that does not parse fails the test and is left out of the result, so the returned list
// can be shorter than the given one.
std::vector<history::AlarmRule> alarmRules(const std::vector<std::string>& texts) {
    std::vector<history::AlarmRule> rules;
    for (const std::string& text : texts) {
        history::ConditionError error;
        std::optional<history::AlarmRule> rule = history::parseAlarmRule(text, error);
        EXPECT_TRUE(rule) << text << ": " << error.text();
        if (rule) {
            rules.push_back(std::move(*rule));
        }
    }
    return rules;
}

// What the broker is told of two rules, hot (V>14.6, which clears at 14.454 V or lower) and cold
// (V<10, which clears at 10.1 V or higher), step by step: "connect", "lose" (the link drops),
// "refuse" (the connection takes no message, its loss not yet known), "accept", or a tick with a
// new frame of that many volts.
struct AlarmCase {
    // It also becomes part of the GoogleTest name, so it has to be unique among the cases and may
    // hold only letters, digits and underscores.
    const char* name;
    std::vector<std::string> steps;
    std::vector<std::string> hot;  // the payloads on hot's state topic, oldest first
    std::vector<std::string> cold;
};

// GoogleTest finds this by its signature and shows the case's name on a failure. Without it the
// struct would be printed as raw bytes.
void PrintTo(const AlarmCase& c, std::ostream* out) {
    *out << c.name;
}

class AlarmPublicationTest : public MeterPublicationTest,
                             public ::testing::WithParamInterface<AlarmCase> {};

// A reconnection tells the state of that moment, not the history. With "connect", 15.000, "lose",
// 12.000, 14.000, "connect", hot is raised and then clears while the link is down, so its topic
// gets OFF, ON and then one OFF. Cold never changes, yet gets a second OFF from the second
// connection.
TEST_P(AlarmPublicationTest, EachRulesStateIsRetainedAtStartAtEachChangeAndOnEveryConnection) {
    alarms.setRules(alarmRules({"hot=V>14.6", "cold=V<10"}));
    for (const std::string& step : GetParam().steps) {
        if (step == "connect") {
            connect();
        } else if (step == "lose") {
            publisher.connected = false;
            publication().onLink(LinkEvent{LinkState::Lost, "The connection was lost", 0});
        } else if (step == "refuse") {
            // Only the publisher's flag changes and no link event follows, so the publication
            // still takes itself for connected and its attempt to send fails. It has to remember
            // that: at 15.000 the ON is refused, and it goes out at the first tick after "accept",
            // once.
            publisher.connected = false;
        } else if (step == "accept") {
            // This is no new connection, so unchanged states are not repeated: cold keeps its
            // single OFF in that case.
            publisher.connected = true;
        } else {
            readingTick(step);
        }
    }
    const auto payloads = [this](const char* topic) {
        std::vector<std::string> said;
        for (const platform::Message& m : publisher.on(topic)) {
            EXPECT_TRUE(m.retained) << topic;
            said.push_back(m.payload);
        }
        return said;
    };
    EXPECT_EQ(payloads("pemvora/bench-com1/alarm/hot/state"), GetParam().hot);
    EXPECT_EQ(payloads("pemvora/bench-com1/alarm/cold/state"), GetParam().cold);
}

// RaisesAndClears, step by step: the connection sends OFF for both rules. 14.700 raises hot, and
// the same reading again sends nothing. 14.500 is below 14.6 but above the clearing level of
// 14.454, so hot stays on until 14.400. 9.000 raises cold, and 15.000 clears cold and raises hot
// in the same tick. That gives hot OFF, ON, OFF, ON and cold OFF, ON, OFF.
INSTANTIATE_TEST_SUITE_P(
    Steps, AlarmPublicationTest,
    ::testing::Values(
        AlarmCase{"NoneRaisedAtStart", {"connect", "12.000", "12.000"}, {"OFF"}, {"OFF"}},
        AlarmCase{
            "RaisedBeforeTheFirstConnection", {"15.000", "15.000", "connect"}, {"ON"}, {"OFF"}},
        AlarmCase{"RaisesAndClears",
                  {"connect", "12.000", "14.700", "14.700", "14.500", "14.400", "9.000", "15.000"},
                  {"OFF", "ON", "OFF", "ON"},
                  {"OFF", "ON", "OFF"}},
        AlarmCase{"TheLinkBackRepublishesTheStateOfThatMoment",
                  {"connect", "15.000", "lose", "12.000", "14.000", "connect"},
                  {"OFF", "ON", "OFF"},
                  {"OFF", "OFF"}},
        AlarmCase{"TheLinkBackRepublishesAnUnchangedState",
                  {"connect", "15.000", "lose", "15.000", "connect", "15.000"},
                  {"OFF", "ON", "ON"},
                  {"OFF", "OFF"}},
        AlarmCase{"ARefusedStateGoesOutAtTheNextTick",
                  {"connect", "refuse", "15.000", "accept", "15.000", "15.000"},
                  {"OFF", "ON"},
                  {"OFF"}}),
    [](const ::testing::TestParamInfo<AlarmCase>& row) { return std::string(row.param.name); });

// On every connection the rules' discovery configs go out before their states, so that Home
// Assistant knows each entity when its state comes; without discovery only the states do.
TEST_F(MeterPublicationTest, EachRulesConfigGoesOutBeforeItsState) {
    alarms.setRules(alarmRules(
        {"overcharge=V>14.6 for 2s clear V<14.4", "meter=silent for 10s", "cell.low=V<11.8"}));
    for (const bool withDiscovery : {true, false}) {
        discovery = withDiscovery;
        publisher.sent.clear();
        // A publication of its own for each run, because the fixture builds one only once and
        // would keep the first run's setting. It hides the fixture's function of the same name.
        MeterPublication publication(PublicationControls{.端口1 = port,
                                                         .电压显示框 = volts,
                                                         .电流显示框 = amps,
                                                         .功率显示框 = watts,
                                                         .电阻显示框 = ohms,
                                                         .瓦时显示框 = wattHours,
                                                         .安时显示框 = ampHours,
                                                         .天数 = days,
                                                         .小时 = hours,
                                                         .分钟 = minutes,
                                                         .秒数 = seconds},
                                     watchdog, alarms, clock, publisher,
                                     PublicationSettings{Topics{"bench-com1", "homeassistant"},
                                                         discovery, "mqtt://127.0.0.1:1883"});
        publisher.connected = true;
        // Sent directly, since connect() would build the fixture's publication as well and both
        // would write to the same publisher.
        publication.onLink(LinkEvent{LinkState::Connected, {}, 0});
        for (const history::AlarmRule& rule : alarms.rules()) {
            const std::string id = alarmMqttId(rule.name);
            const std::string config =
                "homeassistant/binary_sensor/pemvora_bench-com1/alarm_" + id + "/config";
            const std::string state = "pemvora/bench-com1/alarm/" + id + "/state";
            // The size of the list stands for "not found", as no index can reach it. The loop has
            // no early exit, so with repeated topics the last index would count.
            std::size_t configAt = publisher.sent.size();
            std::size_t stateAt = publisher.sent.size();
            for (std::size_t i = 0; i < publisher.sent.size(); ++i) {
                configAt = publisher.sent[i].topic == config ? i : configAt;
                stateAt = publisher.sent[i].topic == state ? i : stateAt;
            }
            ASSERT_LT(stateAt, publisher.sent.size()) << rule.name;
            // The alarms have not been ticked at all here, and the state still goes out as OFF, so
            // a subscriber has a value from the start.
            EXPECT_EQ(publisher.sent[stateAt].payload, "OFF") << rule.name;
            if (withDiscovery) {
                ASSERT_LT(configAt, publisher.sent.size()) << rule.name;
                EXPECT_TRUE(publisher.sent[configAt].retained) << rule.name;
                EXPECT_LT(configAt, stateAt) << rule.name;
            } else {
                EXPECT_EQ(configAt, publisher.sent.size()) << rule.name << ": no discovery";
            }
        }
    }
}

TEST(MeterPublicationWill, IsARetainedOffline) {
    // The will needs only the topics and no publication, because an MQTT client hands it over when
    // it connects. The broker publishes it if the client disappears without a proper goodbye, and
    // as it is retained, later subscribers see "offline" too.
    const platform::Message will = MeterPublication::availabilityWill(Topics{"x-com2", "ha"});
    EXPECT_EQ(will.topic, "pemvora/x-com2/availability");
    EXPECT_EQ(will.payload, "offline");
    EXPECT_TRUE(will.retained);
}

}  // namespace
}  // namespace pemvora::publish
