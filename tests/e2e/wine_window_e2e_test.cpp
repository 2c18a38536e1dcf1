// pemvora-meter.exe, the Windows build of the window, under wine on a virtual X server, worked
// with xdotool as a user would: against `pemvora sim` on a pseudo-terminal that a wine prefix of
// the test's own maps as COM17, its daily log against the Linux window's from the same capture;
// an installed copy's log in the Documents folder. What the window holds is read back through
// its own dump (--dump-layout-live), what it shows (the lamp) from the screen.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "app/window_layout.h"
#include "daily_log.h"
#include "meter/port_control.h"
#include "process.h"
#include "scene.h"
#include "virtual_display.h"
#include "wine_prefix.h"

namespace pemvora::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using app::MainForm;

// What an idle machine needs, with room; every wait allows kBusyMachineFactor times as much, for
// wine on a machine busy with other builds and tests.
constexpr auto kWineStart = 30s;
constexpr auto kReaction = 10s;

app::Point spotOf(const app::FormMember& control) {
    return app::clickPoint(*app::findControl(control));
}

// A control's row in the dump: the window numbers its children 1000 plus their index in the
// layout table.
int idOf(const app::FormMember& control) {
    return 1000 + static_cast<int>(app::findControl(control) - app::windowControls().data());
}

// The dump's fields of a row, counted from 0: check state, focus, text and tip.
enum Field : std::size_t { kCheck = 8, kText = 10, kTip = 11 };

std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    std::string field;
    while (std::getline(in, field, separator)) {
        fields.push_back(field);
    }
    return fields;
}

// pemvora-meter.exe started under wine on the display, found on the screen, and watched
// through the dump it writes every 0.2 s.
class WindowsMeter {
public:
    // `more`: further arguments of the window.
    WindowsMeter(const WinePrefix& wine, const VirtualDisplay& display, const fs::path& exe,
                 const fs::path& dumpFile, std::vector<std::string> more = {})
        : dumpFile_(dumpFile) {
        const std::string dumpPath =
            wine.windowsPath(dumpFile.parent_path()) + "\\" + dumpFile.filename().string();
        std::vector<std::string> args{"--dump-layout-live", dumpPath};
        args.insert(args.end(), more.begin(), more.end());
        auto process = wine.start(exe, std::move(args), exe.parent_path());
        // The first dump is written as the window shows; a second one, which replaces a removed
        // first, comes from its timer: the message loop runs and takes clicks.
        const auto dumped = [&] { return fs::exists(dumpFile) || !process->running(); };
        ready_ = waitUntil(dumped, kWineStart) && process->running();
        if (ready_) {
            fs::remove(dumpFile);
            ready_ = waitUntil(dumped, kReaction) && process->running();
        }
        if (!ready_) {
            errors_ =
                "no dump in " + dumpPath + " (" + dumpFile.string() + "): " + process->errors();
            return;
        }
        window_ = std::make_unique<MeterWindow>(std::move(process), display);
    }

    // Whether the window runs and is found on the screen; why not otherwise.
    [[nodiscard]] bool found() const { return ready_ && window_->found(); }
    [[nodiscard]] std::string errors() const {
        return window_ ? window_->process().errors() : errors_;
    }
    [[nodiscard]] MeterWindow& window() const { return *window_; }

    // The field of the control's row in the latest dump; "(none)" when it has no such row.
    [[nodiscard]] std::string field(const app::FormMember& control, Field field) const {
        std::istringstream lines(readFile(dumpFile_));
        const std::string id = std::to_string(idOf(control));
        std::string line;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            const std::vector<std::string> fields = split(line, '\t');
            if (fields.size() == 12 && fields[0] == id) {
                return fields[field];
            }
        }
        return "(none)";
    }
    bool waitFor(const app::FormMember& control, Field field, const std::string& value,
                 std::chrono::milliseconds timeout) const {
        return waitUntil([&] { return this->field(control, field) == value; }, timeout);
    }

    // Picks port `port` in the drop-down list: it drops at the click, the arrow keys move through
    // it from the port it shows, and Enter takes the port; tried again from where it then stands
    // when wine dropped the click. False when the list never shows it.
    bool pickPort(int port) const {
        const std::string wanted = std::to_string(port);
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int shown = std::stoi(field(&MainForm::串口号, kText));
            window_->click(spotOf(&MainForm::串口号));
            for (int i = shown; i != port; i += shown < port ? 1 : -1) {
                window_->key(shown < port ? "Down" : "Up");
            }
            window_->key("Return");
            if (waitFor(&MainForm::串口号, kText, wanted, kReaction)) {
                return true;
            }
        }
        return false;
    }

    // Clicks the control until `done` holds: a click that comes while wine is busy can be
    // dropped. Each click is waited on for a whole `timeout` before the next, so that a late
    // click is never taken for a dropped one.
    bool clickUntil(const app::FormMember& control, const std::function<bool()>& done,
                    std::chrono::milliseconds timeout) const {
        for (int attempt = 0; attempt < 3; ++attempt) {
            window_->click(spotOf(control));
            if (waitUntil(done, timeout)) {
                return true;
            }
        }
        return false;
    }

private:
    fs::path dumpFile_;
    bool ready_ = false;
    std::string errors_;
    std::unique_ptr<MeterWindow> window_;
};

// The data lines of the daily logs in `dir`, once at least `count`; false when `timeout` passes
// first.
bool waitForLines(const fs::path& dir, std::size_t count, std::chrono::milliseconds timeout) {
    return waitUntil(
        [&] {
            if (!fs::is_directory(dir)) {  // made with the first line
                return false;
            }
            const std::vector<DailyLog> logs = readDailyLogs(dir);
            return !logs.empty() && logs.back().lines.size() >= count + 1;
        },
        timeout);
}

class WineWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(PEMVORA_WINDOWS_METER_PROGRAM)) {
            GTEST_SKIP() << "no Windows build at " << PEMVORA_WINDOWS_METER_PROGRAM
                         << " (cmake --build --preset windows)";
        }
        if (!display.missing().empty()) {
            GTEST_SKIP() << display.missing();
        }
        wine = std::make_unique<WinePrefix>(display.name());
    }

    Scene scene;
    VirtualDisplay display{scene};
    std::unique_ptr<WinePrefix> wine;
};

// The user picks port 17 in the drop-down list, presses 打开串口 and ticks 保存记录数据为, as
// on Linux: the readings show, the lamp turns green, the daily log beside the .exe has the
// bytes of the Linux window's log from the same capture but for the time of day, and Esc ends
// the window with exit status 0.
TEST_F(WineWindowTest, OpensALivePortAndRecordsAsTheLinuxWindowDoes) {
    // Five minutes of a steady meter: longer than either run, however busy the machine.
    const fs::path capture = writeSteadyCapture(scene.dir(), 300);
    constexpr std::size_t kLines = 5;

    fs::path device;
    {
        const auto sim = startReplay(scene, 1, capture, device);
        MeterWindow linux(scene, display);
        ASSERT_TRUE(linux.found()) << linux.process().errors();
        linux.click(spotOf(&MainForm::按钮1));
        ASSERT_TRUE(waitForLamp(scene, display, linux, meter::kLampOpen, kReaction))
            << linux.process().errors();
        linux.click(spotOf(&MainForm::记录数据选择框));
        ASSERT_TRUE(waitForLines(scene.dir(), kLines, kReaction)) << linux.process().errors();
        linux.key("Escape");
        ASSERT_EQ(linux.process().wait(kReaction), 0) << linux.process().errors();
    }

    const fs::path windowsDir = scene.dir() / "windows";
    fs::create_directory(windowsDir);
    fs::copy_file(PEMVORA_WINDOWS_METER_PROGRAM, windowsDir / "pemvora-meter.exe");
    const auto sim = startReplay(scene, kWinePort, capture, device);
    // Any other pick of the list reaches /dev/null, never this machine's own lines.
    wine->mapOnlyPort(kWinePort, device);
    const WindowsMeter meter(*wine, display, windowsDir / "pemvora-meter.exe",
                             scene.dir() / "dump.txt");
    ASSERT_TRUE(meter.found()) << meter.errors();
    MeterWindow& window = meter.window();
    EXPECT_EQ(meter.field(&MainForm::记录数据选择框, kTip),
              wine->windowsPath(windowsDir) + "\\" + todaysLogName())
        << "the record box's tip names the log beside the .exe";

    // 打开串口 is pressed only once the list shows 17.
    ASSERT_TRUE(meter.pickPort(kWinePort))
        << "the port list shows " << meter.field(&MainForm::串口号, kText);

    ASSERT_TRUE(meter.clickUntil(
        &MainForm::按钮1, [&] { return meter.field(&MainForm::电压显示框, kText) == "12.345"; },
        kReaction))
        << "no reading after 打开串口: " << meter.errors();
    EXPECT_EQ(meter.field(&MainForm::电流显示框, kText), "1.234");
    EXPECT_EQ(meter.field(&MainForm::功率显示框, kText), "15.234");
    EXPECT_EQ(meter.field(&MainForm::电阻显示框, kText), "10.004");
    EXPECT_TRUE(waitForLamp(scene, display, window, meter::kLampOpen, kReaction))
        << "the lamp is not green";

    ASSERT_TRUE(meter.clickUntil(
        &MainForm::记录数据选择框,
        [&] { return meter.field(&MainForm::记录数据选择框, kCheck) == "checked"; }, kReaction));
    ASSERT_TRUE(waitForLines(windowsDir, kLines, kReaction)) << meter.errors();
    window.key("Escape");
    EXPECT_EQ(window.process().wait(kReaction), 0) << meter.errors();

    const std::vector<std::string> onLinux = readingsOf(scene.dir());
    const std::vector<std::string> onWindows = readingsOf(windowsDir);
    ASSERT_TRUE(fs::exists(windowsDir / todaysLogName()));
    ASSERT_GE(onLinux.size(), kLines);
    ASSERT_GE(onWindows.size(), kLines);
    for (std::size_t i = 0; i < std::min(onLinux.size(), onWindows.size()); ++i) {
        EXPECT_EQ(onWindows[i], onLinux[i]) << "line " << i + 2;
    }
}

// Installed under Program Files, which a user cannot write into on Windows (under wine anyone
// can), the window keeps its daily log in Documents\Pemvora and its record box's tip says so.
TEST_F(WineWindowTest, AnInstalledWindowLogsIntoDocuments) {
    const fs::path installed = wine->dir() / "drive_c" / "Program Files" / "Pemvora";
    fs::create_directories(installed);
    fs::copy_file(PEMVORA_WINDOWS_METER_PROGRAM, installed / "pemvora-meter.exe");
    // Wine's Documents folder leads to the home of the prefix's programs.
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    const fs::path documents = wine->dir() / "home";

    const WindowsMeter meter(*wine, display, installed / "pemvora-meter.exe",
                             scene.dir() / "dump.txt");
    ASSERT_TRUE(meter.found()) << meter.errors();
    const std::string tip = meter.field(&MainForm::记录数据选择框, kTip);
    EXPECT_EQ(tip, std::string("C:\\users\\") + user->pw_name + "\\Documents\\Pemvora\\" +
                       todaysLogName());

    ASSERT_TRUE(meter.clickUntil(
        &MainForm::记录数据选择框,
        [&] { return meter.field(&MainForm::记录数据选择框, kCheck) == "checked"; }, kReaction));
    // Without a port the window logs zero readings, a line a second.
    EXPECT_TRUE(waitForLines(documents / "Pemvora", 2, kReaction)) << meter.errors();
    meter.window().key("Escape");
    EXPECT_EQ(meter.window().process().wait(kReaction), 0) << meter.errors();
    EXPECT_TRUE(readDailyLogs(installed).empty()) << "a log beside the installed .exe";
}

// The pixels of the record box's caption on the screen that are clearly red.
int redCaptionPixels(const Scene& scene, const VirtualDisplay& display, const MeterWindow& window) {
    const app::Rect box = app::findControl(&MainForm::记录数据选择框)->rect;
    const QImage image = grab(scene, display, window, {box.left, box.top}, box.width, box.height);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() > 180 && c.green() < 90 && c.blue() < 90 ? 1 : 0;
        }
    }
    return count;
}

// A folder stands where today's daily log goes: once the record box is ticked, its tip gives
// since when and why lines are lost, then the log's path, and its caption turns red.
TEST_F(WineWindowTest, TheRecordBoxTellsWhileLinesAreLost) {
    const fs::path windowsDir = scene.dir() / "windows";
    fs::create_directory(windowsDir);
    fs::copy_file(PEMVORA_WINDOWS_METER_PROGRAM, windowsDir / "pemvora-meter.exe");
    const std::string name = todaysLogName();
    fs::create_directory(windowsDir / name);
    const WindowsMeter meter(*wine, display, windowsDir / "pemvora-meter.exe",
                             scene.dir() / "dump.txt");
    ASSERT_TRUE(meter.found()) << meter.errors();
    const std::string path = wine->windowsPath(windowsDir) + "\\" + name;
    EXPECT_EQ(meter.field(&MainForm::记录数据选择框, kTip), path);
    EXPECT_EQ(redCaptionPixels(scene, display, meter.window()), 0);

    ASSERT_TRUE(meter.clickUntil(
        &MainForm::记录数据选择框,
        [&] { return meter.field(&MainForm::记录数据选择框, kCheck) == "checked"; }, kReaction));
    // The dump's line break, then the path.
    const auto lossThenPath = [&] {
        const std::string tip = meter.field(&MainForm::记录数据选择框, kTip);
        return tip.starts_with("lines lost from ") && tip.ends_with("\\n" + path);
    };
    EXPECT_TRUE(waitUntil(lossThenPath, kReaction)) << meter.field(&MainForm::记录数据选择框, kTip);
    const std::string tip = meter.field(&MainForm::记录数据选择框, kTip);
    EXPECT_NE(tip.find(" on: cannot open " + name + ": "), std::string::npos) << tip;
    EXPECT_TRUE(
        waitUntil([&] { return redCaptionPixels(scene, display, meter.window()) > 20; }, kReaction))
        << "the caption is not red";
    meter.window().key("Escape");
    EXPECT_EQ(meter.window().process().wait(kReaction), 0) << meter.errors();
}

// With an alarm in the settings file that the steady meter raises at its first reading, the
// lamp's tip names it and the taskbar entry is asked to flash, told by --trace-attention, at the
// same second, with the balloon and the system's warning sound (a beep where no sound can play);
// the lamp is as green as without it.
TEST_F(WineWindowTest, ARaisedAlarmIsInTheLampsTipAndAsksForAttention) {
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    const fs::path settings =
        wine->dir() / "drive_c" / "users" / user->pw_name / "AppData" / "Roaming" / "pemvora";
    fs::create_directories(settings);
    std::ofstream(settings / "pemvora.conf") << "[alarm]\nlow=V<100\n";
    const fs::path capture = writeSteadyCapture(scene.dir(), 300);
    fs::path device;
    const auto sim = startReplay(scene, kWinePort, capture, device);
    wine->mapOnlyPort(kWinePort, device);
    const fs::path windowsDir = scene.dir() / "windows";
    fs::create_directory(windowsDir);
    fs::copy_file(PEMVORA_WINDOWS_METER_PROGRAM, windowsDir / "pemvora-meter.exe");
    const fs::path trace = scene.dir() / "attention.txt";
    const WindowsMeter meter(
        *wine, display, windowsDir / "pemvora-meter.exe", scene.dir() / "dump.txt",
        {"--trace-attention", wine->windowsPath(scene.dir()) + "\\attention.txt"});
    ASSERT_TRUE(meter.found()) << meter.errors();
    EXPECT_EQ(meter.field(&MainForm::外形框1, kTip), "-") << "no alarm raised yet";
    ASSERT_TRUE(meter.pickPort(kWinePort))
        << "the port list shows " << meter.field(&MainForm::串口号, kText);
    ASSERT_TRUE(meter.clickUntil(
        &MainForm::按钮1, [&] { return meter.field(&MainForm::电压显示框, kText) == "12.345"; },
        kReaction))
        << "no reading after 打开串口: " << meter.errors();

    const auto raisedTip = [&] {
        const std::string tip = meter.field(&MainForm::外形框1, kTip);
        return tip.starts_with("alarm low raised at ") && tip.ends_with(": 12.345 V");
    };
    ASSERT_TRUE(waitUntil(raisedTip, kReaction)) << meter.field(&MainForm::外形框1, kTip);
    const std::string tip = meter.field(&MainForm::外形框1, kTip);
    const std::string at = tip.substr(std::string("alarm low raised at ").size(), 8);
    ASSERT_TRUE(waitUntil(
        [&] { return fs::exists(trace) && split(readFile(trace), '\n').size() >= 3; }, kReaction));
    const std::vector<std::string> traced = split(readFile(trace), '\n');
    EXPECT_EQ(traced[0], "attention\tAlarm low raised\t12.345 V at " + at);
    EXPECT_EQ(traced[1], "balloon\tshown") << "the notification area took the notice";
    EXPECT_TRUE(traced[2] == "sound\texclamation" || traced[2] == "sound\texclamation\tbeep")
        << traced[2];
    EXPECT_TRUE(waitForLamp(scene, display, meter.window(), meter::kLampOpen, kReaction))
        << "the lamp is not green";
    meter.window().key("Escape");
    EXPECT_EQ(meter.window().process().wait(kReaction), 0) << meter.errors();
}

}  // namespace
}  // namespace pemvora::e2e
