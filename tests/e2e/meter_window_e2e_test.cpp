// The built `pemvora-meter` on a virtual X server, worked with xdotool as a user would,
// against `pemvora sim` on a pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>
#include <charconv>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <QByteArray>
#include <QImage>

#include "app/window_layout.h"
#include "broker.h"
#include "daily_log.h"
#include "meter/port_control.h"
#include "platform/color.h"
#include "platform/serial_lock.h"
#include "scene.h"
#include "virtual_display.h"

namespace pemvora::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using app::kClientHeight;
using app::kClientWidth;
using app::MainForm;

// Where a user clicks the control, in pixels from the client area's top left corner.
app::Point spotOf(const app::FormMember& control) {
    return app::clickPoint(*app::findControl(control));
}
const app::Point kOpenButton = spotOf(&MainForm::按钮1);
const app::Point kRecordBox = spotOf(&MainForm::记录数据选择框);
const app::Point kVoltageBox = spotOf(&MainForm::电压显示框);
const app::Point kStopwatchButton = spotOf(&MainForm::按钮2);
const app::Point kLamp = spotOf(&MainForm::外形框1);

class E2eMeterWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display.missing().empty()) {
            GTEST_SKIP() << display.missing();
        }
    }

    // The lines of the one daily log, after its header.
    std::vector<std::string> dataLines() const {
        const std::vector<DailyLog> logs = readDailyLogs(scene.dir());
        std::vector<std::string> lines;
        for (const DailyLog& log : logs) {
            EXPECT_EQ(lineEndProblem(log.bytes), "") << log.path;
            if (!log.lines.empty()) {
                EXPECT_EQ(log.lines.front(), kGbkHeader) << log.path;
                lines.insert(lines.end(), log.lines.begin() + 1, log.lines.end());
            }
        }
        return lines;
    }

    std::optional<platform::Color> colourAt(const MeterWindow& window, app::Point spot) const {
        return e2e::colourAt(scene, display, window, spot);
    }
    QImage grab(const MeterWindow& window, app::Point corner, int width, int height) const {
        return e2e::grab(scene, display, window, corner, width, height);
    }
    bool waitForLamp(const MeterWindow& window, platform::Color colour,
                     std::chrono::milliseconds timeout) const {
        return e2e::waitForLamp(scene, display, window, colour, timeout);
    }

    Scene scene;
    VirtualDisplay display{scene};
};

TEST_F(E2eMeterWindowTest, OpenRecordAndEscape) {
    const auto sim = scene.startSim(1);
    MeterWindow window(scene, display);
    ASSERT_TRUE(window.found()) << window.process().errors();
    EXPECT_EQ(window.width(), kClientWidth);
    EXPECT_EQ(window.height(), kClientHeight);

    window.click(kOpenButton);
    window.click(kRecordBox);
    std::this_thread::sleep_for(4500ms);
    ASSERT_TRUE(window.process().running()) << window.process().errors();

    window.key("Escape");
    EXPECT_EQ(window.process().wait(5s), 0) << window.process().errors();
    const std::vector<DailyLog> atExit = readDailyLogs(scene.dir());
    ASSERT_FALSE(atExit.empty()) << "no daily log beside the executable";
    std::this_thread::sleep_for(1500ms);  // the meter keeps sending meanwhile
    const std::vector<DailyLog> later = readDailyLogs(scene.dir());
    ASSERT_EQ(later.size(), atExit.size());
    EXPECT_EQ(later.back().bytes, atExit.back().bytes) << "a line was added after the exit";

    const std::vector<std::string> lines = dataLines();
    EXPECT_GE(lines.size(), 2u);
    EXPECT_EQ(readingPattern(lines), std::string(lines.size(), 'S'));
}

// The meter's line goes away while the window records, then the user types text into the
// voltage box: the window goes on, the lines written before stay, the readings fall to 0.
TEST_F(E2eMeterWindowTest, SurvivesALostPortAndTextInTheVoltageBox) {
    auto sim = scene.startSim(1);
    MeterWindow window(scene, display);
    ASSERT_TRUE(window.found()) << window.process().errors();
    window.click(kOpenButton);
    window.click(kRecordBox);
    std::this_thread::sleep_for(3000ms);
    sim->signal(SIGKILL);
    ASSERT_TRUE(sim->wait(2s).has_value());
    std::this_thread::sleep_for(4500ms);

    window.click(kVoltageBox);
    window.key("ctrl+a");
    window.type("12,5 V abc");
    std::this_thread::sleep_for(1200ms);
    ASSERT_TRUE(window.process().running()) << window.process().errors();

    window.key("Escape");
    EXPECT_EQ(window.process().wait(5s), 0) << window.process().errors();
    const std::string pattern = readingPattern(dataLines());
    const std::size_t firstZero = pattern.find('Z');
    ASSERT_NE(firstZero, std::string::npos) << pattern;
    EXPECT_GE(firstZero, 1u) << pattern;
    EXPECT_EQ(pattern, std::string(firstZero, 'S') + std::string(pattern.size() - firstZero, 'Z'));
}

// The settings file of a user whose configuration folder is `config`.
std::string writeSettings(const fs::path& config, const std::string& text) {
    fs::create_directories(config / "pemvora");
    std::ofstream(config / "pemvora" / "pemvora.conf") << text;
    return "XDG_CONFIG_HOME=" + config.string();
}

TEST_F(E2eMeterWindowTest, PublishesWhatItsSettingsAskWithoutAnyNewControl) {
    const Broker broker(scene.dir());
    Subscriber subscriber(broker, scene.dir());
    const auto sim = scene.startSim(1);
    const std::string config =
        writeSettings(scene.dir() / "config", "[mqtt]\nurl=" + broker.url() + "\nid=window-com1\n");
    MeterWindow window(scene, display, {config});
    ASSERT_TRUE(window.found()) << window.process().errors();
    EXPECT_EQ(window.width(), kClientWidth);
    EXPECT_EQ(window.height(), kClientHeight);
    EXPECT_TRUE(subscriber.on("pemvora/window-com1/state").empty()) << "before the port opens";
    window.click(kOpenButton);
    EXPECT_TRUE(subscriber.waitFor("pemvora/window-com1/state", 2, 6s))
        << window.process().errors();
    EXPECT_TRUE(
        subscriber.waitFor("homeassistant/sensor/pemvora_window-com1/voltage/config", 1, 1s));
    EXPECT_TRUE(subscriber.waitForLast("pemvora/window-com1/availability", "online", 2s));
    window.key("Escape");
    EXPECT_EQ(window.process().wait(5s), 0) << window.process().errors();
    EXPECT_TRUE(subscriber.waitForLast("pemvora/window-com1/availability", "offline", 2s));
}

TEST_F(E2eMeterWindowTest, SettingsThatDoNotParseAreSaidOnceAndLeftOut) {
    struct Case {
        const char* settings;
        std::vector<std::string> says;  // each after the file's path
    };
    const Case cases[] = {
        {"[mqtt\nurl=mqtt://127.0.0.1\n",
         {":1: does not parse as an INI file (a section it does not close); starting without it"}},
        {"[mqtt]\nurl=ftp://127.0.0.1\n", {":2: [mqtt] unknown scheme 'ftp'"}},
        // Keys and sections the program does not know, and a value it cannot use, each with
        // its line.
        {"; mine\n[port]\nreconect=true\nreconnect=maybe\n\n[serial]\nbaud=9600\n",
         {":3: unknown key 'reconect' in [port]\n", ":6: unknown section [serial]\n",
          ":4: [port] reconnect must be true or false, not 'maybe'; a lost port stays closed\n"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path folder = scene.dir() / ("config" + std::to_string(++n));
        const std::string config = writeSettings(folder, c.settings);
        MeterWindow window(scene, display, {config});
        ASSERT_TRUE(window.found()) << window.process().errors();
        window.key("Escape");
        EXPECT_EQ(window.process().wait(5s), 0) << window.process().errors();
        const std::string errors = window.process().errors();
        for (const std::string& said : c.says) {
            const std::string line = (folder / "pemvora" / "pemvora.conf").string() + said;
            const std::size_t first = errors.find(line);
            EXPECT_NE(first, std::string::npos) << line << " in " << errors;
            EXPECT_EQ(errors.find(line, first + 1), std::string::npos) << "said once: " << errors;
        }
    }
}

// A discharge with [test] stop-when set: the user opens the port, ticks the record box and
// starts the clock; at the cut-off the caption goes back to 开始计时 (as it reads after a stop
// by hand) and the log goes on, with the totals standing still.
TEST_F(E2eMeterWindowTest, AStopConditionInTheSettingsStopsTheClockAtTheCutOff) {
    const auto sim = scene.startSim(1, "discharge");
    const std::string config =
        writeSettings(scene.dir() / "config", "[test]\nstop-when=V<3.0 for 12s\n");
    MeterWindow window(scene, display, {config});
    ASSERT_TRUE(window.found()) << window.process().errors();
    // The button's face, the mouse away from it so that no hover colours it.
    const app::Point corner{kStopwatchButton.x - 40, kStopwatchButton.y - 12};
    const auto caption = [&] {
        display.xdotool({"mousemove", "--sync", "1", "1"});
        return grab(window, corner, 80, 24);
    };
    // The caption once it is no longer `before` (or once it is `after`), as the window repaints
    // it; a null image when `timeout` passes first.
    const auto captionOnceChanged = [&](const QImage& before, std::chrono::seconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout * kBusyMachineFactor;
        do {
            if (QImage now = caption(); !now.isNull() && now != before) {
                return now;
            }
            std::this_thread::sleep_for(200ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return QImage();
    };
    const auto captionBecomes = [&](const QImage& after, std::chrono::seconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout * kBusyMachineFactor;
        do {
            if (caption() == after) {
                return true;
            }
            std::this_thread::sleep_for(200ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    };
    window.click(kOpenButton);
    window.click(kRecordBox);
    const QImage unstarted = caption();
    ASSERT_FALSE(unstarted.isNull());
    window.click(kStopwatchButton);
    const QImage running = captionOnceChanged(unstarted, 10s);
    ASSERT_FALSE(running.isNull()) << "the click did not start the clock";

    // 3.3 V falls below 3.0 some 6 s after the virtual meter's start; 12 s later the clock stops.
    const QImage stopped = captionOnceChanged(running, 40s);
    ASSERT_FALSE(stopped.isNull()) << "the caption never changed: " << window.process().errors();
    std::this_thread::sleep_for(3000ms);
    EXPECT_EQ(caption(), stopped) << "the clock stays stopped";

    // A start and a stop by hand: the caption of a stop, which must be the cut-off's. Both
    // waits for the repaint end well before the condition, armed again, would stop the clock by
    // itself 12 s after the start.
    window.click(kStopwatchButton);
    ASSERT_TRUE(captionBecomes(running, 5s)) << "started again by hand";
    window.click(kStopwatchButton);
    EXPECT_TRUE(captionBecomes(stopped, 5s)) << "stopped by hand";
    window.key("Escape");
    EXPECT_EQ(window.process().wait(5s), 0) << window.process().errors();

    // The log went on after the cut-off, its totals standing still from the stop on.
    const std::vector<std::string> lines = dataLines();
    ASSERT_GE(lines.size(), 6U);
    std::size_t still = lines.size() - 1;
    while (still > 0 &&
           parseDataLine(lines[still - 1]).wattHours == parseDataLine(lines.back()).wattHours) {
        --still;
    }
    EXPECT_GE(lines.size() - still, 3U) << "lines after the stop";
    EXPECT_NE(parseDataLine(lines.back()).wattHours, "0") << "the clock ran before the stop";
}

struct ReconnectCase {
    const char* name;
    const char* settings;  // nullptr: no settings file
    bool reopens;
    const char* says;  // said once on standard error; nullptr: nothing to say
};

// gtest names the row by it in its reports.
void PrintTo(const ReconnectCase& row, std::ostream* out) {
    *out << row.name;
}

class E2eMeterWindowReconnectTest : public E2eMeterWindowTest,
                                    public ::testing::WithParamInterface<ReconnectCase> {};

// The meter's line goes away while the window records with its clock running, and a meter comes
// back on the same port 5 s later. With reconnect=true in [port] the window opens it again by
// itself: the lamp turns red, then green, and the log has live lines, zero lines while the meter
// was away, then live lines again, with the totals running on from where they were. Without the
// setting, or with one that does not parse, the port stays closed as it always has.
TEST_P(E2eMeterWindowReconnectTest, AMeterBackOnThePortIsReopenedOnlyWhenSetUp) {
    const ReconnectCase& row = GetParam();
    const auto first = scene.startSim(1);
    std::vector<std::string> environment;
    if (row.settings != nullptr) {
        environment.push_back(writeSettings(scene.dir() / "config", row.settings));
    }
    MeterWindow window(scene, display, environment);
    ASSERT_TRUE(window.found()) << window.process().errors();
    window.click(kOpenButton);
    window.click(kStopwatchButton);
    window.click(kRecordBox);
    ASSERT_TRUE(waitForLamp(window, meter::kLampOpen, 5s)) << window.process().errors();
    std::this_thread::sleep_for(3s);
    // The meter sends frames back to back: the kill lands inside one, and leaves the link COM1
    // pointing nowhere, as an adapter pulled from under its by-id link does.
    first->signal(SIGKILL);
    ASSERT_TRUE(first->wait(2s).has_value());
    EXPECT_TRUE(waitForLamp(window, meter::kLampFailed, 5s));
    std::this_thread::sleep_for(5s);
    const auto second = scene.startSim(1);
    if (row.reopens) {
        // A try every 2 s: the next one after the meter is back opens it.
        EXPECT_TRUE(waitForLamp(window, meter::kLampOpen, 6s)) << window.process().errors();
        std::this_thread::sleep_for(3500ms);
    } else {
        std::this_thread::sleep_for(5s);
        EXPECT_EQ(colourAt(window, kLamp), meter::kLampFailed);
    }
    ASSERT_TRUE(window.process().running()) << window.process().errors();

    window.key("Escape");
    EXPECT_EQ(window.process().wait(5s), 0) << window.process().errors();
    if (row.says != nullptr) {
        const std::string errors = window.process().errors();
        const std::size_t at = errors.find(row.says);
        EXPECT_NE(at, std::string::npos) << errors;
        EXPECT_EQ(errors.find(row.says, at + 1), std::string::npos) << "said once: " << errors;
    }

    const std::vector<std::string> lines = dataLines();
    const std::string pattern = readingPattern(lines);
    const std::size_t firstZero = pattern.find('Z');
    ASSERT_NE(firstZero, std::string::npos) << pattern;
    EXPECT_GE(firstZero, 2U) << pattern;
    const std::size_t liveAgain = pattern.find('S', firstZero);
    if (row.reopens) {
        ASSERT_NE(liveAgain, std::string::npos) << pattern;
        EXPECT_GE(liveAgain - firstZero, 2U) << pattern;
        EXPECT_GE(pattern.size() - liveAgain, 2U) << pattern;
        EXPECT_EQ(pattern.substr(liveAgain), std::string(pattern.size() - liveAgain, 'S'))
            << pattern;
    } else {
        EXPECT_EQ(liveAgain, std::string::npos) << pattern;
    }
    EXPECT_EQ(pattern.find('?'), std::string::npos) << "no torn or false line: " << pattern;
    // The energy total never goes back (the clock was neither stopped nor started afresh), and
    // grows again once the meter is back.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_LE(std::stod(parseDataLine(lines[i - 1]).wattHours),
                  std::stod(parseDataLine(lines[i]).wattHours))
            << i << " in " << pattern;
    }
    if (row.reopens && liveAgain != std::string::npos) {
        EXPECT_LT(std::stod(parseDataLine(lines[liveAgain]).wattHours),
                  std::stod(parseDataLine(lines.back()).wattHours))
            << pattern;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, E2eMeterWindowReconnectTest,
    ::testing::Values(ReconnectCase{"Reopens", "[port]\nreconnect=true\n", true, nullptr},
                      // A section that does not parse leaves the other in force.
                      ReconnectCase{"ReopensBesideABadMqttSection",
                                    "[mqtt]\nurl=ftp://127.0.0.1\n[port]\nreconnect=yes\n", true,
                                    "[mqtt] unknown scheme 'ftp'"},
                      ReconnectCase{"StaysClosedWithoutTheSetting", nullptr, false, nullptr},
                      ReconnectCase{
                          "StaysClosedWhenTheValueDoesNotParse", "[port]\nreconnect=maybe\n", false,
                          "[port] reconnect must be true or false, not 'maybe'; a lost port stays "
                          "closed"}),
    [](const ::testing::TestParamInfo<ReconnectCase>& row) { return std::string(row.param.name); });

// The settings of the line at `device`, as the next program to open it finds them.
std::optional<termios> lineSettings(const std::string& device) {
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    termios settings{};
    const bool read = ::tcgetattr(fd, &settings) == 0;
    ::close(fd);
    return read ? std::optional<termios>(settings) : std::nullopt;
}

struct EndCase {
    const char* name;
    int signal;  // 0: the Esc key
};

void PrintTo(const EndCase& row, std::ostream* os) {
    *os << row.name;
}

class E2eMeterWindowEndTest : public E2eMeterWindowTest,
                              public ::testing::WithParamInterface<EndCase> {};

// However the window is ended, by Esc or by a signal that a logout or a kill sends, it ends
// as cleanly: exit status 0, the daily log whole and written no more, the lock file gone, and
// the line's settings given back as they were before it opened (no raw line that waits for 14
// bytes a read left to the next program).
TEST_P(E2eMeterWindowEndTest, GivesTheLineBackAsItWas) {
    const EndCase& row = GetParam();
    const auto sim = scene.startSim(1);
    const std::string device = fs::canonical(scene.dir() / "COM1").string();
    const std::optional<termios> before = lineSettings(device);
    ASSERT_TRUE(before.has_value()) << device;
    const std::string lockFile =
        platform::serialLockPath(device, platform::serialLockFolders(fs::temp_directory_path()));
    ASSERT_FALSE(lockFile.empty());
    MeterWindow window(scene, display);
    ASSERT_TRUE(window.found()) << window.process().errors();
    window.click(kOpenButton);
    window.click(kRecordBox);
    ASSERT_TRUE(waitForLamp(window, meter::kLampOpen, 5s)) << window.process().errors();
    std::this_thread::sleep_for(3s);  // frames arrive: the line reads frame by frame
    ASSERT_TRUE(window.process().running()) << window.process().errors();
    // The lock names the window's pid (a lock file of that name may be taken by others once
    // the window has let go of it).
    const auto lockedBy = [&lockFile] {
        const std::optional<platform::SerialLock> lock = platform::readSerialLock(lockFile);
        return lock ? lock->pid : 0;
    };
    EXPECT_EQ(lockedBy(), window.process().pid()) << lockFile;

    if (row.signal == 0) {
        window.key("Escape");
    } else {
        window.process().signal(row.signal);
    }
    EXPECT_EQ(window.process().wait(5s), 0) << window.process().errors();
    EXPECT_NE(lockedBy(), window.process().pid()) << "the lock file is left behind: " << lockFile;
    const std::optional<termios> after = lineSettings(device);
    ASSERT_TRUE(after.has_value()) << device;
    EXPECT_EQ(after->c_cc[VMIN], before->c_cc[VMIN]);
    EXPECT_EQ(after->c_cc[VTIME], before->c_cc[VTIME]);
    EXPECT_EQ(after->c_iflag, before->c_iflag);
    EXPECT_EQ(after->c_oflag, before->c_oflag);
    EXPECT_EQ(after->c_cflag, before->c_cflag);
    EXPECT_EQ(after->c_lflag, before->c_lflag);

    const std::vector<DailyLog> atExit = readDailyLogs(scene.dir());
    ASSERT_FALSE(atExit.empty()) << "no daily log beside the executable";
    const std::vector<std::string> lines = dataLines();  // each log whole, up to its line end
    EXPECT_GE(lines.size(), 2u);
    EXPECT_EQ(readingPattern(lines), std::string(lines.size(), 'S'));
    std::this_thread::sleep_for(1500ms);  // the meter keeps sending meanwhile
    EXPECT_EQ(readDailyLogs(scene.dir()).back().bytes, atExit.back().bytes)
        << "a line was added after the exit";
}

INSTANTIATE_TEST_SUITE_P(Ends, E2eMeterWindowEndTest,
                         ::testing::Values(EndCase{"Escape", 0}, EndCase{"Sigterm", SIGTERM},
                                           EndCase{"Sighup", SIGHUP}, EndCase{"Sigint", SIGINT}),
                         [](const ::testing::TestParamInfo<EndCase>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
}  // namespace pemvora::e2e
