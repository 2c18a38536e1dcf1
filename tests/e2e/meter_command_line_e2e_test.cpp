// The command line of the built `pemvora-meter`: what it answers before it needs a display.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "process.h"

namespace pemvora::e2e {
namespace {

struct Answer {
    std::optional<int> status;
    std::string out;
    std::string err;
};

// Runs pemvora-meter with no display to reach: whatever needed one would fail.
Answer meter(const std::vector<std::string>& args,
             const std::vector<std::string>& environment = {
                 "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}) {
    const ScratchDirectory dir;
    Process process(PEMVORA_METER_PROGRAM, args, dir.path(), environment);
    const std::optional<int> status = process.wait(std::chrono::seconds(60));
    return {status, process.output(), process.errors()};
}

TEST(E2eMeterCommandLineTest, HelpVersionAndUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;
    };
    const char* const noDisplay =
        "pemvora-meter: cannot connect to a display (DISPLAY is not set)\n";
    const Case cases[] = {
        {{"--port", "3"},
         2,
         "pemvora-meter: unknown option '--port'\nTry 'pemvora-meter --help'.\n"},
        {{"-x"}, 2, "pemvora-meter: unknown option '-x'\nTry 'pemvora-meter --help'.\n"},
        {{"file"}, 2, "pemvora-meter: unexpected argument 'file'\nTry 'pemvora-meter --help'.\n"},
        // Qt's own options are Qt's, with one dash or two, the value apart or after '='; what
        // comes after them is still read.
        {{"-platform", "xcb", "-reverse", "--bogus"},
         2,
         "pemvora-meter: unknown option '--bogus'\nTry 'pemvora-meter --help'.\n"},
        {{"--style=fusion", "-stylesheet", "a.qss"}, 1, noDisplay},
        // Qt's option without its value is refused as the program's own would be.
        {{"-platform"},
         2,
         "pemvora-meter: missing value after -platform\nTry 'pemvora-meter --help'.\n"},
        {{"--reverse", "--style"},
         2,
         "pemvora-meter: missing value after --style\nTry 'pemvora-meter --help'.\n"},
        {{}, 1, noDisplay},
        {{"-platform", "xcb"}, 1, noDisplay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Answer answer = meter(c.args);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.err, c.err);
        EXPECT_EQ(answer.out, "");
    }
    // QT_QPA_PLATFORM=xcb without DISPLAY is the same missing display.
    const Answer xcb = meter({}, {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=xcb"});
    EXPECT_EQ(xcb.status, 1);
    EXPECT_EQ(xcb.err, noDisplay);
}

TEST(E2eMeterCommandLineTest, HelpAndVersionGoToStandardOutput) {
    for (const char* help : {"--help", "-h"}) {
        const Answer answer = meter({help});
        EXPECT_EQ(answer.status, 0);
        EXPECT_TRUE(answer.out.starts_with("usage: pemvora-meter ")) << answer.out;
        EXPECT_EQ(answer.err, "");
    }
    for (const char* version : {"--version", "-V"}) {
        const Answer answer = meter({"-platform", "xcb", version});
        EXPECT_EQ(answer.status, 0);
        EXPECT_TRUE(answer.out.starts_with("pemvora-meter 1.")) << answer.out;
        EXPECT_EQ(answer.err, "");
    }
}

}  // namespace
}  // namespace pemvora::e2e
