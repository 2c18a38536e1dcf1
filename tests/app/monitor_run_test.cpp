#include "app/monitor_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/run_summary.h"
#include "history/housekeeping.h"
#include "history/stopwatch.h"
#include "platform/gbk.h"
#include "platform/testing/fake_files.h"
#include "platform/testing/fake_serial_device.h"
#include "platform/testing/hex.h"
#include "platform/testing/virtual_time.h"
#include "publish/broker_url.h"

namespace pemvora::app {
namespace {

// What the broker clients of a run were told, kept past their end.
struct ClientRecord {
    platform::BrokerConnection connection;
    // The run's own callback, kept so that a test can play the broker and report a change of link.
    std::function<void(const platform::LinkEvent&)> onLink;
    std::vector<platform::Message> sent;
    // Set by the client's destructor. The run owns the client, so this flag is how a test learns
    // that it was destroyed.
    bool ended = false;
};

// Writes into a record it does not own, which must outlive it. publish accepts every message
// whatever the link's state, so anything sent too early would show up in the record.
class RecordingClient final : public platform::Publisher {
public:
    explicit RecordingClient(ClientRecord& record) : record_(record) {}
    ~RecordingClient() override { record_.ended = true; }
    bool publish(const platform::Message& message) override {
        record_.sent.push_back(message);
        return true;
    }

private:
    ClientRecord& record_;
};

// A binding on virtual time, a fake device and files, and clients that record what they hear.
class FakeBinding final : public MonitorBinding {
public:
    explicit FakeBinding(const platform::LocalTime& start) : time(start) {}

    [[nodiscard]] const platform::Clock& clock() const override { return time.clock(); }
    platform::Files& files() override { return logFiles; }
    platform::SerialDevice& serial() override { return device; }
    void setLogDirectory(std::string dir) override { logDirectory = std::move(dir); }
    void pinDevice(std::string devicePath) override { pinned = std::move(devicePath); }
    [[nodiscard]] std::string devicePath() const override { return pinned; }
    std::unique_ptr<platform::TimerDriver> driveTimer(platform::Timer& timer) override {
        return time.driver(timer);
    }
    [[nodiscard]] std::optional<std::string> readFile(const std::string& path) const override {
        return logFiles.bytes(path);
    }
    std::unique_ptr<platform::Publisher> connect(
        const platform::BrokerConnection& connection,
        std::function<void(const platform::LinkEvent&)> onLink) override {
        clients.push_back(std::make_unique<ClientRecord>());
        clients.back()->connection = connection;
        clients.back()->onLink = std::move(onLink);
        return std::make_unique<RecordingClient>(*clients.back());
    }

    testing::VirtualTime time;
    testing::FakeSerialDevice device;
    testing::FakeFiles logFiles{"/opt/pemvora"};
    std::string logDirectory;
    std::string pinned;
    std::vector<std::unique_ptr<ClientRecord>> clients;
};

// A window that notes each step of the start-up it takes part in.
class NotingView final : public MonitorView {
public:
    explicit NotingView(std::vector<std::string>& steps) : steps_(steps) {}
    void load(MonitorRun& run) override {
        steps_.push_back(run.monitor().chartGlobals.curveColors.empty() ? "load before set-up"
                                                                        : "load after set-up");
    }
    void setVisualStyle(int scheme) override {
        steps_.push_back("style " + std::to_string(scheme));
    }
    void show() override { steps_.push_back("show"); }
    void alarmRaised(const AlarmNotice& notice) override {
        steps_.push_back(notice.summary + ": " + notice.body + ", sound " + notice.sound);
    }

private:
    std::vector<std::string>& steps_;
};

constexpr const char* kFrame = "A1 07 00 10 01 02 03 04 05 00 01 02 03 04";

// Fills in the broker from a URL, where an empty result from the parser means success. The host
// name is fixed so that topics and client ids do not depend on the machine: without an id, port 3
// gives "benchpc-com3".
PublishingSetup localBroker(std::string id = {}) {
    PublishingSetup setup;
    EXPECT_EQ(publish::parseBrokerUrl("mqtt://127.0.0.1:1883", setup.options.broker), "");
    setup.options.id = std::move(id);
    setup.hostName = "benchpc";
    return setup;
}

std::vector<std::string> availabilities(const ClientRecord& client) {
    std::vector<std::string> said;
    for (const platform::Message& message : client.sent) {
        // Matches the default id for port 3 only; a run publishing under another id would give an
        // empty list here.
        if (message.topic == "pemvora/benchpc-com3/availability") {
            said.push_back(message.payload);
        }
    }
    return said;
}

TEST(MonitorRun, StartsInOneOrderAndCarriesOutThePlan) {
    FakeBinding binding({2024, 3, 15, 14, 30, 0});
    RunPlan plan;
    plan.logDirectory = "/srv/meter";
    plan.device = "/dev/serial/by-id/usb-meter";
    plan.openPort = 3;
    plan.reconnect = true;
    plan.record = true;
    plan.stopwatch = true;
    MonitorRun run(binding, plan);
    std::vector<std::string> steps;
    NotingView view(steps);
    run.start(&view);

    // The window is built before the created handler sets up the chart and styles it, and goes
    // on screen last.
    EXPECT_EQ(steps, (std::vector<std::string>{"load before set-up", "style 1", "show"}));
    EXPECT_EQ(binding.logDirectory, "/srv/meter");
    EXPECT_EQ(binding.pinned, "/dev/serial/by-id/usb-meter");
    EXPECT_TRUE(run.monitor().portReconnect().enabled());
    const MainForm& form = run.monitor().form;
    EXPECT_EQ(form.串口号.text(), "3");
    EXPECT_TRUE(binding.device.isOpen());
    EXPECT_EQ(binding.device.openedPort(), 3);
    EXPECT_EQ(form.记录数据选择框.checked(), 1);
    EXPECT_EQ(run.monitor().historyGlobals.stopwatchRunning, 1);

    // Nothing ticks before the event loop runs; then each timer a whole period on.
    binding.device.deliver(testing::hexBytes(kFrame));
    binding.time.advance(999);
    EXPECT_EQ(form.秒数.text(), "0");
    binding.time.advance(1);
    EXPECT_EQ(form.秒数.text(), "1");
    EXPECT_TRUE(binding.logFiles.exists(testing::joinPath("/opt/pemvora", "QUMA2024315.csv")));
    EXPECT_EQ(form.电压显示框.text(), "12.345");
}

// A port that stays open but delivers no frame (another program takes the bytes) is said
// silent once, after 10 s on 时钟2's ticks, and again when frames come back; the run's summary
// counts the silence.
TEST(MonitorRun, AnOpenPortWithoutFramesIsSaidSilentOnceAndCounted) {
    FakeBinding binding({2024, 3, 15, 14, 30, 0});
    RunPlan plan;
    plan.openPort = 1;
    plan.record = true;
    MonitorRun run(binding, plan);
    run.start();
    Monitor& monitor = run.monitor();
    std::vector<std::string> said;
    const auto subscription = monitor.lineSilenceChanged.subscribe([&] {
        said.push_back(std::to_string(binding.time.nowMs() / 1000) + " " +
                       monitor.lineSilence().changeText("port 1", monitor.lastLineSilenceChange()));
    });
    const auto frames = [&](int seconds) {
        for (int i = 0; i < seconds * 4; ++i) {
            binding.time.advance(100);
            binding.device.deliver(testing::hexBytes(kFrame));
            binding.time.advance(150);
        }
    };

    frames(3);
    binding.time.advance(9000);
    EXPECT_TRUE(said.empty()) << said.front();
    EXPECT_FALSE(monitor.lineSilence().silent());
    binding.time.advance(1000);
    EXPECT_EQ(said, (std::vector<std::string>{"13 port 1 open but no frame for 10 s"}));
    binding.time.advance(30000);
    EXPECT_EQ(said.size(), 1U) << "said once";
    EXPECT_TRUE(monitor.lineSilence().silent());
    // The log goes on all the while, with the watchdog's zeros.
    EXPECT_EQ(monitor.form.电压显示框.text(), "0");
    frames(2);
    EXPECT_EQ(said.back(), "44 port 1: frames again after 40 s");
    EXPECT_EQ(summarizeRun(monitor, 45, "--for").portSilences, 1);
}

// The window is told of each raise once, at the tick it happens: not of a clear, not again on
// the ticks an alarm stays raised.
TEST(MonitorRun, TheViewIsToldOfEachRaiseOnce) {
    FakeBinding binding({2027, 1, 3, 14, 30, 0});
    RunPlan plan;
    plan.openPort = 1;
    history::ConditionError error;
    for (const char* rule : {"low=V<100", "meter=silent for 2s"}) {
        plan.alarms.push_back(*history::parseAlarmRule(rule, error));
    }
    MonitorRun run(binding, plan);
    std::vector<std::string> steps;
    NotingView view(steps);
    run.start(&view);
    steps.clear();
    const auto frames = [&](int seconds) {
        for (int i = 0; i < seconds * 4; ++i) {
            binding.time.advance(100);
            binding.device.deliver(testing::hexBytes(kFrame));
            binding.time.advance(150);
        }
    };

    frames(5);
    EXPECT_EQ(
        steps,
        (std::vector<std::string>{"Alarm low raised: 12.345 V at 14:30:01, sound dialog-warning"}));
    binding.time.advance(6000);  // the meter silent from 14:30:05: raised 2 ticks later
    frames(3);                   // and cleared at the first frame
    binding.time.advance(6000);  // and raised again
    const auto& alarms = run.monitor().alarms();
    ASSERT_EQ(alarms.records()[1].raises, 2);
    EXPECT_TRUE(alarms.records()[0].raised) << "raised all along, told once";
    EXPECT_TRUE(alarms.records()[1].raised);
    EXPECT_EQ(steps,
              (std::vector<std::string>{
                  "Alarm low raised: 12.345 V at 14:30:01, sound dialog-warning",
                  "Alarm meter raised: no frame for 2 s at 14:30:07, sound dialog-warning",
                  "Alarm meter raised: no frame for 2 s at 14:30:16, sound dialog-warning"}));
}

// Today's log of a discharge cut off by a power cut: 2 zero lines, then 3 s of the clock, and
// the last line cut short.
std::string cutOffLog() {
    std::string log = platform::utf8ToGbk(history::kLogHeader) + "\r\n";
    for (const char* line : {"9时0分0秒,12.345,V,1.234,A,15.234,W,10.004,R,0,Wh,0,Ah",
                             "9时0分1秒,12.345,V,1.234,A,15.234,W,10.004,R,0,Wh,0,Ah",
                             "9时0分2秒,12.345,V,1.234,A,15.234,W,10.004,R,12.298,Wh,1.199,Ah",
                             "9时0分3秒,12.345,V,1.234,A,15.234,W,10.004,R,12.302,Wh,1.199,Ah",
                             "9时0分4秒,12.345,V,1.234,A,15.234,W,10.004,R,12.306,Wh,1.200,Ah"}) {
        log += platform::utf8ToGbk(line) + "\r\n";
    }
    return log + platform::utf8ToGbk("9时0分5秒,12.345,V,1.2");
}

// Asked to resume, the run carries the clock and the totals on from the end of today's log;
// not asked, it only reads them, for the notice.
TEST(MonitorRun, ResumeCarriesTheClockAndTheTotalsOnFromTodaysLog) {
    for (const bool resume : {false, true}) {
        FakeBinding binding({2024, 3, 15, 14, 30, 0});
        const std::string path = testing::joinPath("/opt/pemvora", "QUMA2024315.csv");
        binding.logFiles.put(path, cutOffLog());
        RunPlan plan;
        plan.openPort = 1;
        plan.record = true;
        plan.stopwatch = true;
        plan.resume = resume;
        MonitorRun run(binding, plan);
        run.start();
        const MainForm& form = run.monitor().form;
        ASSERT_TRUE(run.todaysLog()) << resume;
        ASSERT_TRUE(run.todaysLog()->point) << resume;
        EXPECT_EQ(run.todaysLog()->point->seconds, 3) << resume;
        if (!resume) {
            EXPECT_EQ(run.resumeNotice(),
                      "today's log QUMA2024315.csv ends with a clock at 00:00:03, 12.306 Wh, "
                      "1.200 Ah; --resume carries them on");
            EXPECT_EQ(form.秒数.text(), "0");
            EXPECT_EQ(form.瓦时显示框.text(), "0");
            continue;
        }
        EXPECT_EQ(run.resumeNotice(),
                  "carrying on today's log QUMA2024315.csv: the clock from 00:00:03, 12.306 Wh, "
                  "1.200 Ah");
        EXPECT_EQ(form.秒数.text(), "3");
        EXPECT_EQ(form.瓦时显示框.text(), "12.306");
        EXPECT_EQ(form.安时显示框.text(), "1.200");
        // Two seconds of 12.345 V and 1.234 A on top.
        for (int i = 0; i < 8; ++i) {
            binding.time.advance(100);
            binding.device.deliver(testing::hexBytes(kFrame));
            binding.time.advance(150);
        }
        EXPECT_EQ(form.秒数.text(), "5");
        EXPECT_EQ(form.瓦时显示框.text(),
                  history::totalText((12.306 * 3600 + 2 * 12.345 * 1.234) / 3600));
        EXPECT_EQ(form.安时显示框.text(), history::totalText((1.2 * 3600 + 2 * 1.234) / 3600));
        // The log goes on from the carried totals, its first line on a line of its own after the
        // cut one.
        const std::string log = *binding.logFiles.bytes(path);
        EXPECT_NE(log.find(platform::utf8ToGbk(
                      "\r\n14时30分1秒,12.345,V,1.234,A,15.234,W,10.004,R,12.306,Wh,1.200,Ah\r\n")),
                  std::string::npos);
    }
}

TEST(MonitorRun, ResumeWithoutTotalsStartsFromZeroAndSaysWhy) {
    FakeBinding binding({2024, 3, 15, 14, 30, 0});
    RunPlan plan;
    plan.openPort = 1;
    plan.resume = true;
    MonitorRun run(binding, plan);
    run.start();
    EXPECT_EQ(run.resumeNotice(), "--resume: no daily log QUMA2024315.csv today; starting from 0");
    EXPECT_EQ(run.monitor().form.瓦时显示框.text(), "0");
}

TEST(MonitorRun, AfterShutDownNoTimerTicksAndThePortIsClosed) {
    FakeBinding binding({2024, 3, 15, 14, 30, 0});
    RunPlan plan;
    plan.openPort = 1;
    plan.stopwatch = true;
    plan.record = true;
    MonitorRun run(binding, plan);
    run.start();
    binding.time.advance(2000);
    const MainForm& form = run.monitor().form;
    ASSERT_EQ(form.秒数.text(), "2");
    const auto log = binding.logFiles.bytes(testing::joinPath("/opt/pemvora", "QUMA2024315.csv"));

    run.shutDown();
    EXPECT_FALSE(binding.device.isOpen());
    binding.time.advance(5000);
    EXPECT_EQ(form.秒数.text(), "2");
    EXPECT_EQ(binding.logFiles.bytes(testing::joinPath("/opt/pemvora", "QUMA2024315.csv")), log);

    run.exit();
    EXPECT_TRUE(run.monitor().chartGlobals.curveColors.empty());
    run.exit();  // harmless twice
}

// The broker's client is made at start-up, named after the port the plan opens, and ends at
// shutdown once the broker has heard the meter go offline.
TEST(MonitorRun, TheBrokerClientLivesFromStartUpToShutDown) {
    FakeBinding binding({2024, 3, 15, 14, 30, 0});
    RunPlan plan;
    plan.openPort = 3;
    plan.publishing = localBroker();
    MonitorRun run(binding, plan);
    std::vector<std::string> statuses;
    const auto subscription =
        run.publishingChanged.subscribe([&] { statuses.push_back(run.publishingStatus()); });
    run.start();

    ASSERT_EQ(binding.clients.size(), 1U);
    // Refers to the binding's record, not to the client, so it can still be read once shutDown has
    // destroyed the client.
    ClientRecord& client = *binding.clients.front();
    EXPECT_EQ(client.connection.host, "127.0.0.1");
    EXPECT_EQ(client.connection.clientId, "pemvora-benchpc-com3");
    // The will uses the same topic as the live messages, so the broker itself announces "offline"
    // if the connection is lost without a proper disconnect.
    EXPECT_EQ(client.connection.will.topic, "pemvora/benchpc-com3/availability");
    EXPECT_EQ(client.connection.will.payload, "offline");
    EXPECT_EQ(run.publishingStatus(), "connecting to mqtt://127.0.0.1:1883");

    client.onLink(platform::LinkEvent{platform::LinkState::Connected, "", 0});
    EXPECT_EQ(run.publishingStatus(), "connected to mqtt://127.0.0.1:1883 as pemvora/benchpc-com3");
    EXPECT_EQ(statuses.back(), run.publishingStatus());
    // Half a second in, the frame is there before the tick at 1000 ms, which turns the
    // availability to "online".
    binding.time.post(500, [&] { binding.device.deliver(testing::hexBytes(kFrame)); });
    binding.time.advance(1000);
    EXPECT_EQ(availabilities(client), (std::vector<std::string>{"offline", "online"}));
    EXPECT_FALSE(client.ended);

    run.shutDown();
    EXPECT_TRUE(client.ended);
    // The record grows only through a live client, so the closing "offline" was published before
    // the client was destroyed.
    EXPECT_EQ(availabilities(client), (std::vector<std::string>{"offline", "online", "offline"}));
    EXPECT_EQ(binding.clients.size(), 1U);
}

// The window's default id names the port the user opens, so without an id of its own its client
// waits for the first open; with one it connects at start-up.
TEST(MonitorRun, TheWindowsClientWithoutAnIdWaitsForThePortItNames) {
    FakeBinding binding({2024, 3, 15, 14, 30, 0});
    RunPlan plan;
    plan.publishing = localBroker();
    MonitorRun run(binding, plan);
    run.start();
    EXPECT_TRUE(binding.clients.empty());
    EXPECT_EQ(run.publishingStatus(), "publishing to mqtt://127.0.0.1:1883 once the port opens");

    MainForm& form = run.monitor().form;
    // select takes a position counted from zero, so 2 picks port 3, as the "com3" in the client id
    // confirms.
    form.串口号.select(2);
    form.按钮1.click();
    ASSERT_EQ(binding.clients.size(), 1U);
    EXPECT_EQ(binding.clients.front()->connection.clientId, "pemvora-benchpc-com3");
    // Closing and reopening the port keeps the first client: the count stays at one.
    form.按钮4.click();
    form.按钮1.click();
    EXPECT_EQ(binding.clients.size(), 1U);

    // A second binding starts with no clients of its own. Here no port is opened at all, and the
    // client id is built from the given id alone.
    FakeBinding named({2024, 3, 15, 14, 30, 0});
    plan.publishing = localBroker("bench");
    MonitorRun namedRun(named, plan);
    namedRun.start();
    ASSERT_EQ(named.clients.size(), 1U);
    EXPECT_EQ(named.clients.front()->connection.clientId, "pemvora-bench");
}

TEST(MonitorRun, APublishingProblemStandsInTheStatus) {
    FakeBinding binding({2024, 3, 15, 14, 30, 0});
    RunPlan plan;
    plan.publishingProblem = "the password file /etc/pw cannot be used: Permission denied";
    MonitorRun run(binding, plan);
    // A publishing problem does not stop the start; the run goes on without a client and gives the
    // plan's text unchanged as its status.
    run.start();
    EXPECT_TRUE(binding.clients.empty());
    EXPECT_EQ(run.publishingStatus(), plan.publishingProblem);
}

}  // namespace
}  // namespace pemvora::app
