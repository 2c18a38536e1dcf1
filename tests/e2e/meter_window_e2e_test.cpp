// The built `pemvora-meter` on a virtual X server, worked with xdotool as a user would,
// against `pemvora sim` on a pseudo-terminal.
#include <gtest/gtest.h>

#include <signal.h>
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
#include "scene.h"

namespace pemvora::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The full path of `name` found along $PATH; empty when it is not there.
fs::path findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        fs::path candidate = fs::path(folder) / name;
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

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

// An X server of its own on a free display number (Xvfb picks it and tells us), with xdotool
// to work the windows on it.
class VirtualDisplay {
public:
    VirtualDisplay(const Scene& scene) : scene_(scene) {
        const fs::path xvfb = findProgram("Xvfb");
        xdotool_ = findProgram("xdotool");
        if (xvfb.empty() || xdotool_.empty()) {
            missing_ = xvfb.empty() ? "Xvfb is not installed" : "xdotool is not installed";
            return;
        }
        server_ = std::make_unique<Process>(
            xvfb,
            std::vector<std::string>{"-displayfd", "1", "-screen", "0", "1024x768x24", "-noreset",
                                     "-nolisten", "tcp"},
            scene.dir());
        if (!waitUntil([this] { return server_->output().find('\n') != std::string::npos; }, 10s)) {
            missing_ = "Xvfb did not start: " + server_->errors();
            return;
        }
        const std::string number = server_->output();
        name_ = ":" + number.substr(0, number.find('\n'));
    }

    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    // Ends the server as it would end itself, so that it removes its socket and lock file.
    ~VirtualDisplay() {
        if (server_) {
            server_->signal(SIGTERM);
            server_->wait(5s);
        }
    }

    // Why no display can be had; empty when it runs.
    [[nodiscard]] const std::string& missing() const { return missing_; }
    [[nodiscard]] const std::string& name() const { return name_; }

    // Runs xdotool with `args` to its end; its standard output, or nullopt when it failed.
    std::optional<std::string> xdotool(const std::vector<std::string>& args) const {
        Process run(xdotool_, args, scene_.dir(), {"DISPLAY=" + name_});
        // A search waits for the window, which a loaded machine under the sanitizers may take
        // long to show.
        const std::optional<int> status = run.wait(30s);
        if (status != 0) {
            ADD_FAILURE() << "xdotool failed: " << run.errors();
            return std::nullopt;
        }
        return run.output();
    }

private:
    const Scene& scene_;
    fs::path xdotool_;
    std::unique_ptr<Process> server_;
    std::string name_;
    std::string missing_;
};

// The monitor window on the virtual display, found where it is shown.
class MeterWindow {
public:
    // `environment` comes on top of the scene's.
    MeterWindow(const Scene& scene, const VirtualDisplay& display,
                std::vector<std::string> environment = {})
        : display_(display) {
        environment.push_back("DISPLAY=" + display.name());
        environment.push_back("QT_QPA_PLATFORM=xcb");
        process_ = std::make_unique<Process>(scene.meter(), std::vector<std::string>{}, scene.dir(),
                                             scene.environment(environment));
        const std::optional<std::string> id =
            display.xdotool({"search", "--sync", "--onlyvisible", "--name", "Pemvora"});
        if (!id) {
            return;
        }
        const std::optional<std::string> geometry =
            display.xdotool({"getwindowgeometry", "--shell", id->substr(0, id->find('\n'))});
        if (!geometry) {
            return;
        }
        std::istringstream lines(*geometry);
        std::string line;
        while (std::getline(lines, line)) {
            const std::size_t eq = line.find('=');
            const std::string key = line.substr(0, eq);
            int value = 0;
            if (eq != std::string::npos) {
                std::from_chars(line.data() + eq + 1, line.data() + line.size(), value);
            }
            if (key == "X") {
                x_ = value;
            } else if (key == "Y") {
                y_ = value;
            } else if (key == "WIDTH") {
                width_ = value;
            } else if (key == "HEIGHT") {
                height_ = value;
            }
        }
        // The window maps before Qt has drawn it and set the focus; let it settle.
        std::this_thread::sleep_for(500ms);
    }

    [[nodiscard]] bool found() const { return width_ > 0; }
    // `spot` of the client area in pixels from the screen's top left corner.
    [[nodiscard]] app::Point onScreen(app::Point spot) const {
        return app::Point{x_ + spot.x, y_ + spot.y};
    }
    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }
    Process& process() { return *process_; }

    void click(app::Point spot) const {
        display_.xdotool({"mousemove", "--sync", std::to_string(x_ + spot.x),
                          std::to_string(y_ + spot.y), "click", "1"});
        std::this_thread::sleep_for(200ms);
    }
    void key(const std::string& keys) const { display_.xdotool({"key", keys}); }
    void type(const std::string& text) const { display_.xdotool({"type", text}); }

private:
    const VirtualDisplay& display_;
    std::unique_ptr<Process> process_;
    int x_ = 0;
    int y_ = 0;
    int width_ = 0;
    int height_ = 0;
};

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

    // The colour of the pixel at `spot` of the window, as `pemvora screenshot` grabs the screen;
    // nullopt when the grab failed.
    std::optional<platform::Color> colourAt(const MeterWindow& window, app::Point spot) const {
        const QImage image = grab(window, spot, 1, 1);
        if (image.isNull()) {
            return std::nullopt;
        }
        const QRgb pixel = image.pixel(0, 0);
        return static_cast<platform::Color>(qRed(pixel)) |
               static_cast<platform::Color>(qGreen(pixel)) << 8U |
               static_cast<platform::Color>(qBlue(pixel)) << 16U;
    }

    // The `width` × `height` pixels of the window from `corner` on, as `pemvora screenshot` grabs
    // the screen; a null image when the grab failed.
    QImage grab(const MeterWindow& window, app::Point corner, int width, int height) const {
        const fs::path file = scene.dir() / "spot.png";
        const app::Point at = window.onScreen(corner);
        fs::remove(file);
        const Finished grabbed =
            runToEnd(scene.start({"screenshot", file.string(), "--rect",
                                  std::to_string(at.x) + "," + std::to_string(at.y) + "," +
                                      std::to_string(width) + "," + std::to_string(height)},
                                 {"DISPLAY=" + display.name()}),
                     20s);
        QImage image = QImage::fromData(QByteArray::fromStdString(readFile(file)), "PNG");
        if (grabbed.status != 0 || image.isNull()) {
            ADD_FAILURE() << "no screenshot: " << grabbed.err;
            return {};
        }
        return image;
    }

    // Waits until the status lamp shows `colour` on the screen; false when `timeout` passes first.
    bool waitForLamp(const MeterWindow& window, platform::Color colour,
                     std::chrono::milliseconds timeout) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout * kBusyMachineFactor;
        do {
            if (colourAt(window, kLamp) == colour) {
                return true;
            }
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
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
        {"[mqtt\nurl=mqtt://127.0.0.1\n", {" does not parse as an INI file; starting without it"}},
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

}  // namespace
}  // namespace pemvora::e2e
