// `pemvora log --mqtt`, built, against `pemvora sim` and a real mosquitto of the test's own,
// read back with mosquitto_sub.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <array>
#include <cctype>
#include <chrono>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <thread>

#include "broker.h"
#include "daily_log.h"
#include "scene.h"

namespace pemvora::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kState = "pemvora/e2e-com1/state";
constexpr const char* kAvailability = "pemvora/e2e-com1/availability";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

QJsonObject jsonOf(const std::string& payload) {
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(payload), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << payload;
    return document.object();
}

// Seconds of the day of a state's "time" ("2024-03-15T14:30:05+08:00").
int secondOfDay(const std::string& isoTime) {
    return std::stoi(isoTime.substr(11, 2)) * 3600 + std::stoi(isoTime.substr(14, 2)) * 60 +
           std::stoi(isoTime.substr(17, 2));
}

// The daily log's time of day ("14时30分5秒" in GBK) for a state's time.
std::string gbkTimeOfDay(const std::string& isoTime) {
    const int s = secondOfDay(isoTime);
    // 时, 分 and 秒 in GBK: CA B1, B7 D6, C3 EB.
    return std::to_string(s / 3600) + "\xCA\xB1" + std::to_string(s / 60 % 60) + "\xB7\xD6" +
           std::to_string(s % 60) + "\xC3\xEB";
}

// `pemvora log` on port 1 publishing as e2e-com1 to `broker`.
std::vector<std::string> logArgs(const Broker& broker, const std::vector<std::string>& more) {
    std::vector<std::string> args{"log",        "--port",    "1",       "--mqtt",
                                  broker.url(), "--mqtt-id", "e2e-com1"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

bool waitForError(Process& process, const std::string& part, std::chrono::milliseconds timeout) {
    return waitUntil([&] { return contains(process.errors(), part); }, timeout);
}

// The clock's start and its stop by --stop-when each reach the broker once, not retained, as
// the events of the event entity that discovery announces.
TEST(E2eMqttTest, TheClocksStartAndStopAreEventsOnceNotRetained) {
    constexpr const char* kEvent = "pemvora/e2e-com1/event";
    constexpr const char* kClockConfig = "homeassistant/event/pemvora_e2e-com1/clock/config";
    const Scene scene;
    const Broker broker(scene.dir());
    Subscriber subscriber(broker, scene.dir());
    const auto sim = scene.startSim(1);
    const auto log =
        scene.start(logArgs(broker, {"--stopwatch", "--stop-when", "V>12 for 2s", "--for", "20"}));
    ASSERT_EQ(log->wait(25s), 0) << log->errors();
    ASSERT_TRUE(subscriber.waitFor(kEvent, 2, 5s)) << log->errors();
    const std::vector<Received> events = subscriber.on(kEvent);
    ASSERT_EQ(events.size(), 2U);
    const QJsonObject started = jsonOf(events[0].payload);
    const QJsonObject stopped = jsonOf(events[1].payload);
    EXPECT_EQ(started.value("event_type").toString(), "clock_started");
    EXPECT_EQ(started.value("seconds").toInt(), 0);
    EXPECT_EQ(stopped.value("event_type").toString(), "clock_stopped");
    EXPECT_EQ(stopped.value("reason").toString(), "V>12 for 2s");
    EXPECT_EQ(stopped.value("min_voltage").toDouble(), 12.345);
    EXPECT_GT(stopped.value("watt_hours").toDouble(), 0.0);
    EXPECT_FALSE(events[0].retained || events[1].retained);
    ASSERT_EQ(subscriber.on(kClockConfig).size(), 1U);

    // A subscriber that comes later gets the config, retained, and no event.
    Subscriber late(broker, scene.dir());
    ASSERT_TRUE(late.waitFor(kClockConfig, 1, 5s));
    const Received config = late.on(kClockConfig).front();
    EXPECT_TRUE(config.retained);
    EXPECT_EQ(jsonOf(config.payload).value("state_topic").toString().toStdString(), kEvent);
    EXPECT_TRUE(late.on(kEvent).empty());
}

TEST(E2eMqttTest, DiscoveryRetainedAndOneStateASecondCarryingTheBoxesTexts) {
    const Scene scene;
    const Broker broker(scene.dir());
    const auto sim = scene.startSim(1);
    const auto log = scene.start(logArgs(broker, {"--record", "--stopwatch", "--for", "9"}));
    ASSERT_TRUE(waitForError(
        *log, "pemvora log: mqtt: connected to " + broker.url() + " as pemvora/e2e-com1", 5s))
        << log->errors();
    // Joining late, the subscriber gets what the broker retained.
    Subscriber subscriber(broker, scene.dir());
    ASSERT_EQ(log->wait(15s), 0) << log->errors();

    struct Sensor {
        const char* key;
        const char* unit;
        const char* deviceClass;  // "" for none
        const char* stateClass;   // the elapsed-time clock runs
    };
    const Sensor sensors[] = {
        {"voltage", "V", "voltage", "measurement"},     {"current", "A", "current", "measurement"},
        {"power", "W", "power", "measurement"},         {"resistance", "Ω", "", "measurement"},
        {"energy", "Wh", "energy", "total_increasing"}, {"charge", "Ah", "", "total_increasing"},
    };
    for (const Sensor& sensor : sensors) {
        const auto configs = subscriber.on(std::string("homeassistant/sensor/pemvora_e2e-com1/") +
                                           sensor.key + "/config");
        ASSERT_EQ(configs.size(), 1u) << sensor.key;
        EXPECT_TRUE(configs[0].retained) << sensor.key;
        const QJsonObject config = jsonOf(configs[0].payload);
        EXPECT_EQ(config.value("unit_of_measurement").toString().toStdString(), sensor.unit);
        EXPECT_EQ(config.value("device_class").toString().toStdString(), sensor.deviceClass);
        EXPECT_EQ(config.value("state_class").toString().toStdString(), sensor.stateClass);
        EXPECT_EQ(config.value("availability_topic").toString().toStdString(), kAvailability);
        EXPECT_EQ(config.value("state_topic").toString().toStdString(), kState);
    }
    const auto availability = subscriber.on(kAvailability);
    ASSERT_GE(availability.size(), 2u);
    EXPECT_TRUE(availability.front().retained);
    // Offline until the first tick that finds a fresh reading, which may come after the
    // subscriber joined.
    EXPECT_EQ(availability[availability.front().payload == "online" ? 0 : 1].payload, "online");
    EXPECT_EQ(availability.back().payload, "offline") << "the port closed at the end";

    // Every state carries the texts of the boxes, as the daily log's line of the same second.
    std::map<std::string, std::string> logLines;
    for (const DailyLog& daily : readDailyLogs(scene.dir())) {
        for (const std::string& line : daily.lines) {
            logLines[line.substr(0, line.find(','))] = line;
        }
    }
    const auto states = subscriber.on(kState);
    ASSERT_GE(states.size(), 6u);
    int gaps = 0;
    for (std::size_t i = 0; i < states.size(); ++i) {
        const std::string& payload = states[i].payload;
        EXPECT_FALSE(states[i].retained);
        const QJsonObject state = jsonOf(payload);
        const std::string time = state.value("time").toString().toStdString();
        EXPECT_TRUE(contains(payload,
                             "\"voltage\":12.345,\"current\":1.234,\"power\":15.234,"
                             "\"resistance\":10.004,"))
            << payload;
        const auto line = logLines.find(gbkTimeOfDay(time));
        if (line == logLines.end()) {
            // The first tick of the record box creates the file and writes its header only.
            EXPECT_EQ(i, 0u) << "no log line at " << time;
            continue;
        }
        const DataLine logged = parseDataLine(line->second);
        EXPECT_TRUE(contains(
            payload, "\"energy\":" + logged.wattHours + ",\"charge\":" + logged.ampHours + ","))
            << payload << " against " << logged.wattHours << " " << logged.ampHours;
        if (i > 0) {
            const int step =
                secondOfDay(time) -
                secondOfDay(jsonOf(states[i - 1].payload).value("time").toString().toStdString());
            gaps += step == 1 ? 0 : 1;
        }
    }
    EXPECT_EQ(gaps, 0) << "one state a second";
}

// Without --mqtt-id the topics are named after this machine and the port: "benchpc-com1".
TEST(E2eMqttTest, TheIdIsTheHostNameAndThePortUnlessGiven) {
    const Scene scene;
    const Broker broker(scene.dir());
    Subscriber subscriber(broker, scene.dir(), {"pemvora/+/state"});
    const auto sim = scene.startSim(1);
    const Finished log =
        runToEnd(scene.start({"log", "--port", "1", "--mqtt", broker.url(), "--for", "3"}), 10s);
    ASSERT_EQ(log.status, 0) << log.err;
    std::array<char, 256> host{};
    ASSERT_EQ(::gethostname(host.data(), host.size() - 1), 0);
    std::string id;
    for (const char c : std::string(host.data())) {
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        id += std::isalnum(static_cast<unsigned char>(lower)) != 0 || lower == '-' ? lower : '_';
    }
    id = id.substr(0, 64 - 5) + "-com1";
    EXPECT_TRUE(contains(log.err, " as pemvora/" + id + "\n")) << log.err;
    ASSERT_TRUE(subscriber.waitFor("pemvora/" + id + "/state", 1, 2s));
    EXPECT_EQ(subscriber.messages().size(), subscriber.on("pemvora/" + id + "/state").size());
}

// The id a logger said it connected as: "... connected to URL as pemvora/<id>".
std::string connectedId(const std::string& errors, const Broker& broker) {
    const std::string said = "mqtt: connected to " + broker.url() + " as pemvora/";
    const std::size_t at = errors.find(said);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t start = at + said.size();
    return errors.substr(start, errors.find_first_of(" \n", start) - start);
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// Two loggers of one machine, each on a meter of its own given by its device, on one broker
// for 20 s: each is named after its device (its path, made safe and marked), so neither takes the
// other's session. (Both were <host>-com1 once, and the broker dropped one for the other every few
// seconds.)
TEST(E2eMqttTest, TwoDeviceLoggersKeepTheirOwnSessions) {
    const Scene scene;
    const Broker broker(scene.dir());
    Subscriber subscriber(broker, scene.dir(), {"pemvora/+/state"});
    const auto sim1 = scene.startSim(1);
    const auto sim2 = scene.startSim(2);
    const auto logOn = [&](const char* link) {
        return scene.start({"log", "--device", (scene.dir() / link).string(), "--mqtt",
                            broker.url(), "--for", "20"});
    };
    auto log1 = logOn("COM1");
    auto log2 = logOn("COM2");
    const Finished end1 = runToEnd(std::move(log1), 60s);
    const Finished end2 = runToEnd(std::move(log2), 60s);
    ASSERT_EQ(end1.status, 0) << end1.err;
    ASSERT_EQ(end2.status, 0) << end2.err;

    const std::string id1 = connectedId(end1.err, broker);
    const std::string id2 = connectedId(end2.err, broker);
    ASSERT_NE(id1, "") << end1.err;
    ASSERT_NE(id2, "") << end2.err;
    EXPECT_NE(id1, id2);
    EXPECT_TRUE(contains(id1, "_com1-")) << id1;
    EXPECT_TRUE(contains(id2, "_com2-")) << id2;
    for (const Finished* end : {&end1, &end2}) {
        EXPECT_EQ(occurrences(end->err, "mqtt: connected to "), 1u) << end->err;
        EXPECT_FALSE(contains(end->err, " lost: ")) << end->err;
        EXPECT_FALSE(contains(end->err, "reconnecting")) << end->err;
    }
    EXPECT_FALSE(contains(broker.log(), "already connected")) << broker.log();
    // Each published its own states all along.
    EXPECT_GE(subscriber.on("pemvora/" + id1 + "/state").size(), 10u);
    EXPECT_GE(subscriber.on("pemvora/" + id2 + "/state").size(), 10u);
}

// Two loggers given one id, on one broker: the broker hands the id's session to the one that
// connected last, and each would take it back a second later, all run long. One of them says
// that another client connected as its id and keeps away for a minute; the other keeps the
// session.
TEST(E2eMqttTest, TwoLoggersOfOneIdStopTakingTheSessionFromEachOther) {
    const Scene scene;
    const Broker broker(scene.dir());
    const auto sim1 = scene.startSim(1);
    const auto sim2 = scene.startSim(2);
    const auto logOn = [&](const char* port) {
        return scene.start({"log", "--port", port, "--mqtt", broker.url(), "--mqtt-id", "e2e-same",
                            "--for", "20"});
    };
    auto log1 = logOn("1");
    ASSERT_TRUE(waitForError(*log1, "mqtt: connected", 10s)) << log1->errors();
    auto log2 = logOn("2");
    const Finished end1 = runToEnd(std::move(log1), 60s);
    const Finished end2 = runToEnd(std::move(log2), 60s);
    ASSERT_EQ(end1.status, 0) << end1.err;
    ASSERT_EQ(end2.status, 0) << end2.err;

    const std::string said = "lost: another client connected as pemvora/e2e-same";
    const bool firstYields = contains(end1.err, said);
    ASSERT_NE(firstYields, contains(end2.err, said)) << "one of them, once:\n"
                                                     << end1.err << "\n"
                                                     << end2.err;
    const std::string& yielding = firstYields ? end1.err : end2.err;
    const std::string& keeping = firstYields ? end2.err : end1.err;
    const std::size_t at = yielding.find(said);
    const std::string next = yielding.substr(yielding.find('\n', at) + 1);
    EXPECT_EQ(next.rfind("pemvora log: mqtt: reconnecting in 60 s\n", 0), 0u) << yielding;
    EXPECT_EQ(occurrences(yielding, said), 1u) << yielding;
    // The one that keeps the session lost it at most twice before the other gave way.
    EXPECT_LE(occurrences(keeping, "mqtt: connected to "), 3u) << keeping;
    // Each takeover is one "already connected" of the broker: the loggers above take the
    // session from each other at most four times, where they did every two seconds.
    EXPECT_LE(occurrences(broker.log(), "already connected"), 4u) << broker.log();
}

TEST(E2eMqttTest, OverloadIsNull) {
    const Scene scene;
    const Broker broker(scene.dir());
    Subscriber subscriber(broker, scene.dir());
    const auto sim = scene.start({"sim", "--port", "1", "--scenario", "overload"});
    ASSERT_TRUE(waitUntil([&] { return fs::exists(scene.dir() / "COM1"); }, 5s));
    const auto log = scene.start(logArgs(broker, {"--for", "5"}));
    ASSERT_EQ(log->wait(10s), 0) << log->errors();
    int nulls = 0;
    for (const Received& message : subscriber.on(kState)) {
        const QJsonObject state = jsonOf(message.payload);
        for (const char* key : {"power", "resistance"}) {
            if (state.value(key).isNull()) {
                ++nulls;
            } else {
                EXPECT_TRUE(state.value(key).isDouble()) << message.payload;
            }
        }
        EXPECT_FALSE(contains(message.payload, "OVLD")) << message.payload;
    }
    EXPECT_GT(nulls, 0);
}

TEST(E2eMqttTest, OfflineWhenTheReadingsGoStaleAndByTheWillWhenTheLoggerDies) {
    const Scene scene;
    const Broker broker(scene.dir());
    Subscriber subscriber(broker, scene.dir());
    const auto sim = scene.startSim(1);
    const auto log = scene.start(logArgs(broker, {}));
    ASSERT_TRUE(subscriber.waitForLast(kAvailability, "online", 6s)) << log->errors();

    sim->signal(SIGSTOP);  // the line stays open and goes silent: the watchdog fires
    EXPECT_TRUE(subscriber.waitForLast(kAvailability, "offline", 6s));
    sim->signal(SIGCONT);
    EXPECT_TRUE(subscriber.waitForLast(kAvailability, "online", 4s));

    const std::size_t before = subscriber.on(kAvailability).size();
    log->signal(SIGKILL);
    ASSERT_TRUE(subscriber.waitFor(kAvailability, before + 1, 5s));
    EXPECT_EQ(subscriber.on(kAvailability).back().payload, "offline");
    // Retained: a subscriber that comes later is told too.
    Subscriber later(broker, scene.dir(), {kAvailability});
    ASSERT_TRUE(later.waitFor(kAvailability, 1, 5s));
    EXPECT_TRUE(later.on(kAvailability).front().retained);
    EXPECT_EQ(later.on(kAvailability).front().payload, "offline");
}

TEST(E2eMqttTest, OfflineWhenThePortIsLost) {
    const Scene scene;
    const Broker broker(scene.dir());
    Subscriber subscriber(broker, scene.dir());
    const auto sim = scene.startSim(1);
    const auto log = scene.start(logArgs(broker, {}));
    ASSERT_TRUE(subscriber.waitForLast(kAvailability, "online", 6s)) << log->errors();
    const std::size_t statesBefore = subscriber.on(kState).size();
    sim->signal(SIGTERM);
    ASSERT_TRUE(waitForError(*log, "port 1 lost", 5s)) << log->errors();
    EXPECT_TRUE(subscriber.waitForLast(kAvailability, "offline", 2s));
    std::this_thread::sleep_for(2500ms);
    EXPECT_LE(subscriber.on(kState).size(), statesBefore + 1) << "no states once the port is gone";
    EXPECT_TRUE(log->running());
}

// With --reconnect a meter back on its port brings the availability back to online, once its
// frames arrive, and the states go on.
TEST(E2eMqttTest, OnlineAgainWhenALostPortIsReopened) {
    const Scene scene;
    const Broker broker(scene.dir());
    Subscriber subscriber(broker, scene.dir());
    const auto first = scene.startSim(1);
    const auto log = scene.start(logArgs(broker, {"--reconnect"}));
    ASSERT_TRUE(subscriber.waitForLast(kAvailability, "online", 6s)) << log->errors();
    first->signal(SIGKILL);
    ASSERT_TRUE(first->wait(2s).has_value());
    ASSERT_TRUE(waitForError(*log, "port 1 lost", 5s)) << log->errors();
    EXPECT_TRUE(subscriber.waitForLast(kAvailability, "offline", 2s));
    std::this_thread::sleep_for(2s);
    const std::size_t statesWhileLost = subscriber.on(kState).size();

    const auto second = scene.startSim(1);
    ASSERT_TRUE(waitForError(*log, "port 1 reopened", 5s)) << log->errors();
    EXPECT_TRUE(subscriber.waitForLast(kAvailability, "online", 4s)) << log->errors();
    ASSERT_TRUE(subscriber.waitFor(kState, statesWhileLost + 2, 4s));
    const std::string last = subscriber.on(kState).back().payload;
    EXPECT_TRUE(contains(last, "\"voltage\":12.345,\"current\":1.234,")) << last;
    const auto availability = subscriber.on(kAvailability);
    EXPECT_EQ(availability.back().payload, "online");
    EXPECT_EQ(availability[availability.size() - 2].payload, "offline");
    EXPECT_TRUE(log->running());
}

TEST(E2eMqttTest, ABrokerRestartedMidRunIsReconnectedAndTheDailyLogMissesNoLine) {
    const Scene scene;
    Broker broker(scene.dir());
    const auto sim = scene.startSim(1);
    const auto log = scene.start(logArgs(broker, {"--record", "--for", "16"}));
    ASSERT_TRUE(waitForError(*log, "mqtt: connected", 5s)) << log->errors();
    std::this_thread::sleep_for(2s);
    broker.stop();
    ASSERT_TRUE(waitForError(*log, "lost", 5s)) << log->errors();
    std::this_thread::sleep_for(2s);
    broker.start();
    Subscriber subscriber(broker, scene.dir());
    ASSERT_TRUE(waitForError(*log, "states dropped while disconnected)", 10s)) << log->errors();
    EXPECT_TRUE(subscriber.waitFor(kState, 2, 4s));
    EXPECT_TRUE(subscriber.waitFor("homeassistant/sensor/pemvora_e2e-com1/voltage/config", 1, 1s))
        << "the configs again for a broker that forgot them";
    ASSERT_EQ(log->wait(20s), 0) << log->errors();
    EXPECT_TRUE(contains(log->errors(), "mqtt: reconnecting in 1 s")) << log->errors();

    const std::vector<DailyLog> logs = readDailyLogs(scene.dir());
    std::vector<std::string> lines;
    for (const DailyLog& daily : logs) {
        lines.insert(lines.end(), daily.lines.begin() + 1, daily.lines.end());
    }
    // 16 ticks; the first writes the header only (a new date costs one more).
    EXPECT_GE(lines.size(), logs.size() == 1 ? 15u : 14u);
    EXPECT_EQ(readingPattern(lines), std::string(lines.size(), 'S'));
}

// The alarms as Home Assistant binary sensors of the problem class: each rule's discovery config
// and its state, both retained. The discharging cell falls under 3.1 V some 4 s after the meter
// starts (or at once for a logger that starts later) and stays there: "low" is ON; the cell draws
// 0.5 A, so "fuse" stays OFF. A broker restarted without its store has forgotten them all: the
// logger sends them again once it is back.
TEST(E2eMqttTest, EachAlarmIsARetainedBinarySensorSentAgainToABrokerThatForgotIt) {
    constexpr const char* kLowState = "pemvora/e2e-com1/alarm/low/state";
    constexpr const char* kFuseState = "pemvora/e2e-com1/alarm/fuse/state";
    const std::string configs = "homeassistant/binary_sensor/pemvora_e2e-com1/";
    const Scene scene;
    Broker broker(scene.dir());
    const Subscriber subscriber(broker, scene.dir());
    const auto sim = scene.startSim(1, "discharge");
    const auto log =
        scene.start(logArgs(broker, {"--alarm", "low=V<3.1", "--alarm", "fuse=A>1 clear A<0.9"}));
    ASSERT_TRUE(waitForError(*log, "pemvora log: alarm low raised at ", 20s)) << log->errors();

    // What a subscriber that joins now reads, then the same after the broker's restart.
    const auto readBack = [&](const char* when) {
        Subscriber late(broker, scene.dir());
        ASSERT_TRUE(late.waitForLast(kLowState, "ON", 10s)) << when << "\n" << log->errors();
        ASSERT_TRUE(late.waitForLast(kFuseState, "OFF", 10s)) << when;
        ASSERT_TRUE(late.waitFor(configs + "alarm_low/config", 1, 10s)) << when;
        ASSERT_TRUE(late.waitFor(configs + "alarm_fuse/config", 1, 10s)) << when;
        // A third joins once the second has all: the broker keeps each, retained.
        const Subscriber later(broker, scene.dir());
        ASSERT_TRUE(waitUntil(
            [&] {
                return later.on(kLowState).size() == 1 && later.on(kFuseState).size() == 1 &&
                       later.on(configs + "alarm_low/config").size() == 1 &&
                       later.on(configs + "alarm_fuse/config").size() == 1;
            },
            10s))
            << when;
        const Received low = later.on(kLowState).at(0);
        EXPECT_TRUE(low.retained && low.payload == "ON") << when << ": " << low.payload;
        const Received fuse = later.on(kFuseState).at(0);
        EXPECT_TRUE(fuse.retained && fuse.payload == "OFF") << when << ": " << fuse.payload;
        for (const std::string name : {"low", "fuse"}) {
            std::string topic = configs;
            topic.append("alarm_").append(name).append("/config");
            const Received config = later.on(topic).at(0);
            EXPECT_TRUE(config.retained) << when << ": " << name;
            const QJsonObject object = jsonOf(config.payload);
            EXPECT_EQ(object.value("device_class").toString(), "problem") << when;
            EXPECT_EQ(object.value("state_topic").toString().toStdString(),
                      "pemvora/e2e-com1/alarm/" + name + "/state")
                << when;
            EXPECT_EQ(object.value("payload_on").toString(), "ON") << when;
            EXPECT_EQ(object.value("payload_off").toString(), "OFF") << when;
            EXPECT_EQ(object.value("availability_topic").toString().toStdString(), kAvailability)
                << when;
            EXPECT_EQ(object.value("unique_id").toString().toStdString(),
                      "pemvora_e2e-com1_alarm_" + name)
                << when;
        }
    };
    readBack("while running");
    // The first subscriber saw low go from OFF to ON, unless the logger connected only after the
    // raise (a busy machine); fuse was OFF throughout.
    std::vector<std::string> lowStates;
    for (const Received& message : subscriber.on(kLowState)) {
        lowStates.push_back(message.payload);
    }
    EXPECT_TRUE(lowStates == (std::vector<std::string>{"OFF", "ON"}) ||
                lowStates == (std::vector<std::string>{"ON"}))
        << ::testing::PrintToString(lowStates);
    ASSERT_EQ(subscriber.on(kFuseState).size(), 1U);
    EXPECT_EQ(subscriber.on(kFuseState)[0].payload, "OFF");

    broker.stop();
    ASSERT_TRUE(waitForError(*log, "lost", 5s)) << log->errors();
    broker.start();
    // "(1 state dropped ...)" or more: the connection after the restart.
    ASSERT_TRUE(waitForError(*log, "dropped while disconnected)", 10s)) << log->errors();
    readBack("after the broker's restart");

    log->signal(SIGTERM);
    ASSERT_EQ(log->wait(10s), 0) << log->errors();
    EXPECT_TRUE(contains(log->errors(), "pemvora log: alarm low still raised at the end"))
        << log->errors();
}

TEST(E2eMqttTest, APasswordBrokerRefusesWithItsReasonThenAcceptsAndThePasswordShowsNowhere) {
    const Scene scene;
    const std::string secret = "s3cret-Pa55";
    writeBrokerPasswords(scene.dir() / "broker.passwd", "ann", secret);
    const Broker broker(scene.dir(),
                        "password_file " + (scene.dir() / "broker.passwd").string() + "\n");
    const auto sim = scene.startSim(1);
    const std::string url = "mqtt://ann@127.0.0.1:" + std::to_string(broker.port());
    std::ofstream(scene.dir() / "wrong") << "not-it\n";
    std::ofstream(scene.dir() / "right") << secret << "\n";

    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> environment;
        const char* says;
    };
    const Case cases[] = {
        {"wrong password",
         {"--mqtt-password-file", (scene.dir() / "wrong").string()},
         {},
         "mqtt: refused by mqtt://ann@127.0.0.1"},
        {"no password", {}, {}, "mqtt: refused by"},
        {"password file",
         {"--mqtt-password-file", (scene.dir() / "right").string()},
         {},
         "mqtt: connected to"},
        {"environment", {}, {"PEMVORA_MQTT_PASSWORD=" + secret}, "mqtt: connected to"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"log", "--port", "1", "--mqtt", url, "--for", "3"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto log = scene.start(args, c.environment);
        const std::string cmdline =
            readFile(fs::path("/proc") / std::to_string(log->pid()) / "cmdline");
        ASSERT_EQ(log->wait(10s), 0) << c.name << log->errors();
        EXPECT_TRUE(contains(log->errors(), c.says)) << c.name << ": " << log->errors();
        EXPECT_FALSE(contains(cmdline, secret)) << c.name;
        EXPECT_FALSE(contains(log->errors() + log->output(), secret)) << c.name;
        if (contains(c.says, "refused")) {
            // The broker's own reason follows the address.
            const std::string err = log->errors();
            const std::size_t at = err.find(std::to_string(broker.port()) + ": ");
            ASSERT_NE(at, std::string::npos) << err;
            EXPECT_GT(err.find('\n', at) - at, std::to_string(broker.port()).size() + 3) << err;
            EXPECT_TRUE(contains(err, "reconnecting in 1 s")) << err;
        }
    }
    EXPECT_FALSE(contains(broker.log(), secret));
}

// mqtts against a broker whose certificate a CA of the test's own signed: trusted through
// --mqtt-cafile, or through the system's store when OpenSSL is pointed at that CA; without
// either, each attempt fails with the reason the certificate does not verify.
TEST(E2eMqttTest, TlsTrustsAPrivateCaOrTheSystemStoreAndSaysWhenACertificateDoesNotVerify) {
    const Scene scene;
    const TestCertificates tls = writeTestCertificates(scene.dir() / "tls");
    const int tlsPort = freeLoopbackPort();
    // The subscriber reads on the broker's plain listener; the logger talks TLS to the other.
    const Broker broker(scene.dir(), "listener " + std::to_string(tlsPort) + " 127.0.0.1\n" +
                                         "cafile " + tls.authority.string() + "\n" + "certfile " +
                                         tls.certificate.string() + "\n" + "keyfile " +
                                         tls.key.string() + "\n");
    Subscriber subscriber(broker, scene.dir(), {kState});
    const auto sim = scene.startSim(1);
    const std::string url = "mqtts://127.0.0.1:" + std::to_string(tlsPort);

    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> environment;
        bool trusted;
    };
    const Case cases[] = {
        {"private CA", {"--mqtt-cafile", tls.authority.string()}, {}, true},
        {"system store", {}, {"SSL_CERT_FILE=" + tls.authority.string()}, true},
        {"untrusted", {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"log",      "--port", "1",
                                      "--mqtt",   url,      "--mqtt-id",
                                      "e2e-com1", "--for",  c.trusted ? "3" : "4"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const std::size_t statesBefore = subscriber.on(kState).size();
        const Finished log = runToEnd(scene.start(args, c.environment), 10s);
        ASSERT_EQ(log.status, 0) << log.err;
        if (c.trusted) {
            EXPECT_TRUE(contains(log.err, "mqtt: connected to " + url + " as pemvora/e2e-com1"))
                << log.err;
            EXPECT_TRUE(subscriber.waitFor(kState, statesBefore + 2, 2s));
            continue;
        }
        const std::string refusal = "mqtt: " + url + " unreachable: ";
        const std::size_t first = log.err.find(refusal);
        ASSERT_NE(first, std::string::npos) << log.err;
        EXPECT_TRUE(contains(log.err.substr(first, log.err.find('\n', first) - first),
                             "certificate verify failed"))
            << log.err;
        // Every later attempt fails for the same reason, not for one of the client's own.
        const std::size_t again = log.err.find(refusal, first + 1);
        ASSERT_NE(again, std::string::npos) << log.err;
        EXPECT_TRUE(contains(log.err.substr(again, log.err.find('\n', again) - again),
                             "certificate verify failed"))
            << log.err;
        EXPECT_FALSE(contains(log.err, "connected to")) << log.err;
        EXPECT_EQ(subscriber.on(kState).size(), statesBefore);
    }
}

TEST(E2eMqttTest, AnAbsentBrokerIsUnreachableAndRetriedWithAGrowingDelay) {
    const Scene scene;
    int port = 0;
    {
        const Broker gone(scene.dir());
        port = gone.port();
    }
    const auto sim = scene.startSim(1);
    const Finished log =
        runToEnd(scene.start({"log", "--port", "1", "--record", "--mqtt",
                              "mqtt://127.0.0.1:" + std::to_string(port), "--for", "4"}),
                 10s);
    ASSERT_EQ(log.status, 0) << log.err;
    EXPECT_TRUE(contains(log.err, "unreachable: Connection refused")) << log.err;
    const std::size_t one = log.err.find("mqtt: reconnecting in 1 s");
    const std::size_t two = log.err.find("mqtt: reconnecting in 2 s");
    ASSERT_NE(one, std::string::npos) << log.err;
    ASSERT_NE(two, std::string::npos) << log.err;
    EXPECT_LT(one, two);
    EXPECT_FALSE(readDailyLogs(scene.dir()).empty()) << "the log goes on without the broker";
}

struct BadInputCase {
    const char* name;
    std::vector<std::string> args;
    const char* says;
};

void PrintTo(const BadInputCase& c, std::ostream* os) {
    *os << c.name;
}

class E2eMqttBadInputTest : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(E2eMqttBadInputTest, ExitsWith2AndSaysWhatIsWrong) {
    const Scene scene;
    std::vector<std::string> args{"log", "--port", "1"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const Finished log = runToEnd(scene.start(args), 10s);
    EXPECT_EQ(log.status, 2) << log.err;
    EXPECT_TRUE(contains(log.err, std::string("pemvora log: ") + GetParam().says)) << log.err;
    EXPECT_FALSE(contains(log.err, "hunter2")) << log.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, E2eMqttBadInputTest,
    ::testing::Values(
        BadInputCase{"not_a_url", {"--mqtt", "broker.lan"}, "'broker.lan' is not a broker URL"},
        BadInputCase{"unknown_scheme", {"--mqtt", "ftp://broker.lan"}, "unknown scheme 'ftp'"},
        BadInputCase{"port_out_of_range",
                     {"--mqtt", "mqtt://broker.lan:65536"},
                     "the port of 'mqtt://broker.lan:65536' is out of range: 1 to 65535"},
        BadInputCase{"password_in_url",
                     {"--mqtt", "mqtt://ann:hunter2@broker.lan"},
                     "the broker URL holds a password"},
        BadInputCase{"missing_password_file",
                     {"--mqtt", "mqtt://ann@broker.lan", "--mqtt-password-file", "/nonexistent"},
                     "the password file /nonexistent cannot be used: No such file or directory"},
        BadInputCase{"password_without_user",
                     {"--mqtt", "mqtt://broker.lan", "--mqtt-password-file", "/etc/hostname"},
                     "a password needs a user name"},
        BadInputCase{"cafile_without_tls",
                     {"--mqtt", "mqtt://broker.lan", "--mqtt-cafile", "/etc/hostname"},
                     "a CA file needs an mqtts:// broker URL"},
        BadInputCase{"missing_cafile",
                     {"--mqtt", "mqtts://broker.lan", "--mqtt-cafile", "/nonexistent"},
                     "the CA file /nonexistent cannot be read"},
        BadInputCase{"bad_id", {"--mqtt", "mqtt://broker.lan", "--mqtt-id", "a/b"}, "the id 'a/b'"},
        BadInputCase{"id_without_url", {"--mqtt-id", "bench"}, "--mqtt-id needs --mqtt URL"},
        BadInputCase{
            "no_discovery_without_url", {"--no-discovery"}, "--no-discovery needs --mqtt URL"},
        BadInputCase{"missing_url", {"--mqtt"}, "missing value after --mqtt"}));

}  // namespace
}  // namespace pemvora::e2e
