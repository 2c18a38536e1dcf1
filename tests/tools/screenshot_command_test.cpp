#include "tools/screenshot_command.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "command_outcome.h"
#include "platform/stop_signals.h"

// Qt's xcb platform and fontconfig keep a few allocations of their own until the process ends.
// LeakSanitizer looks this hook up by its reserved name.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" const char* __lsan_default_suppressions();
// LeakSanitizer looks this hook up by its reserved name.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libxcb\nleak:libX11\nleak:libQt6XcbQpa\n";
}

namespace pemvora::tools {
namespace {

namespace fs = std::filesystem;

Outcome screenshot(const std::vector<std::string>& args) {
    return capture([&](std::FILE* out, std::FILE* err) { return runScreenshot(args, out, err); });
}

TEST(ScreenshotCommandTest, RefusesABadCommandLineBeforeTouchingTheDisplay) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {"no file", {}, "missing FILE"},
        {"two files", {"a.png", "b.png"}, "only one FILE"},
        {"unknown option", {"a.png", "--all"}, "unknown option"},
        {"rect without value", {"a.png", "--rect"}, "missing value after --rect"},
        {"rect of three numbers", {"a.png", "--rect", "1,2,3"}, "--rect needs"},
        {"rect of five numbers", {"a.png", "--rect", "1,2,3,4,5"}, "--rect needs"},
        {"rect of no width", {"a.png", "--rect", "1,2,0,4"}, "--rect needs"},
        {"rect not numbers", {"a.png", "--rect", "a,b,c,d"}, "--rect needs"},
        {"every zero", {"a.png", "--every", "0"}, "--every needs"},
        {"every negative", {"a.png", "--every", "-1"}, "--every needs"},
        {"every not a number", {"a.png", "--every", "soon"}, "--every needs"},
        {"every in a unit it lacks",
         {"a.png", "--every", "5ms"},
         "--every needs a duration such as 10, 10s, 10min, 2h or 1h30min, not '5ms'"},
        {"every below its least in a unit",
         {"a.png", "--every", "0.001s"},
         "--every needs a duration of at least 0.01 s, not '0.001s'"},
        {"rect twice",
         {"a.png", "--rect", "0,0,2,2", "--rect", "1,1,2,2"},
         "--rect was given twice"},
        {"every twice", {"--every", "1", "a.png", "--every", "2"}, "--every was given twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = screenshot(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

// An Xvfb server of 320 x 200 pixels with a white root window, started for the whole suite.
class ScreenshotOnXvfbTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Other servers may be starting at the same moment and take the display Xvfb first
        // tried; it then exits, and a second try finds another.
        for (int attempt = 0; attempt < 5 && display.empty(); ++attempt) {
            startServer();
        }
    }
    static void startServer() {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            return;
        }
        server = ::fork();
        if (server == 0) {
            // The server ends with this test process, also when a failed command ends it
            // without the suite's tear-down: left behind, it would hold ctest's output pipe.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::close(pipeFds[0]);
            const std::string fd = std::to_string(pipeFds[1]);
            // -noreset: one command's QGuiApplication is the only client, and a server that
            // resets once its last client leaves refuses the next command's for a moment.
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "320x200x24", "-wr",
                     "-noreset", "-nolisten", "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        // Xvfb writes the display number it took, and a line end, once it accepts clients.
        std::string number;
        char c = 0;
        while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        ::close(pipeFds[0]);
        if (c == '\n' && !number.empty()) {
            display = ":" + number;
        } else if (server > 0) {
            ::kill(server, SIGTERM);
            ::waitpid(server, nullptr, 0);
            server = -1;
        }
    }
    static void TearDownTestSuite() {
        if (server > 0) {
            ::kill(server, SIGTERM);
            ::waitpid(server, nullptr, 0);
        }
    }

    ScreenshotOnXvfbTest() {
        root = fs::temp_directory_path() / ("pemvora-shot-" + std::to_string(::getpid()));
        fs::create_directories(root);
    }
    ~ScreenshotOnXvfbTest() override {
        fs::remove_all(root);
        ::unsetenv("DISPLAY");
    }
    void SetUp() override {
        if (display.empty()) {
            GTEST_SKIP() << "Xvfb could not be started";
        }
        ::setenv("DISPLAY", display.c_str(), 1);
    }

    static inline pid_t server = -1;
    static inline std::string display;
    fs::path root;
};

TEST_F(ScreenshotOnXvfbTest, SavesTheWholeScreenOrTheRectangleAsked) {
    const std::string whole = (root / "whole.png").string();
    ASSERT_EQ(screenshot({whole}).status, 0);
    const QImage screen(QString::fromStdString(whole));
    ASSERT_FALSE(screen.isNull());
    EXPECT_EQ(screen.size(), QSize(320, 200));
    EXPECT_EQ(QColor(screen.pixel(160, 100)), QColor(Qt::white));

    const std::string part = (root / "part.png").string();
    ASSERT_EQ(screenshot({part, "--rect", "300,150,20,50"}).status, 0);
    const QImage corner(QString::fromStdString(part));
    EXPECT_EQ(corner.size(), QSize(20, 50));
    EXPECT_EQ(QColor(corner.pixel(19, 49)), QColor(Qt::white));
}

TEST_F(ScreenshotOnXvfbTest, RefusesARectangleOffTheScreenAndAnUnwritableFile) {
    const Outcome off = screenshot({(root / "off.png").string(), "--rect", "300,150,21,50"});
    EXPECT_EQ(off.status, 2);
    EXPECT_NE(off.err.find("outside the 320x200 screen"), std::string::npos) << off.err;
    EXPECT_FALSE(fs::exists(root / "off.png"));

    const Outcome unwritable = screenshot({(root / "no-such-dir" / "a.png").string()});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("cannot write"), std::string::npos) << unwritable.err;
}

// --every in seconds and with a unit (0.001min is 0.06 s).
TEST_F(ScreenshotOnXvfbTest, RepeatsUntilAStopSignal) {
    for (const char* every : {"0.05", "0.001min"}) {
        SCOPED_TRACE(every);
        const fs::path file = root / (std::string("every-") + every + ".png");
        platform::catchStopSignals();  // before the stopper can fire, whatever the command does
        platform::clearStopRequest();
        // Stops the loop once the picture has been replaced at least once.
        std::thread stopper([&file] {
            fs::file_time_type first{};
            for (int i = 0; i < 500; ++i) {
                std::error_code error;
                const auto stamp = fs::last_write_time(file, error);
                if (!error && first == fs::file_time_type{}) {
                    first = stamp;
                } else if (!error && stamp != first) {
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ::kill(::getpid(), SIGTERM);
        });
        const Outcome run = screenshot({file.string(), "--every", every});
        stopper.join();
        platform::clearStopRequest();
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_FALSE(QImage(QString::fromStdString(file.string())).isNull());
    }
}

TEST(ScreenshotCommandTest, SaysSoWithoutADisplay) {
    ::unsetenv("DISPLAY");
    const Outcome run = screenshot({"a.png"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no X display"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace pemvora::tools
