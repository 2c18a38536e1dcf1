// The command line of pemvora-meter.exe, the Windows build of the window, under wine: read as
// every command's, answered before the window is built, so in a wine prefix without a display.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "process.h"
#include "scene.h"
#include "wine_prefix.h"

namespace pemvora::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What a program of Windows wrote, its text streams' CR LF line ends made LF.
Finished withLineFeeds(Finished run) {
    std::erase(run.out, '\r');
    std::erase(run.err, '\r');
    return run;
}

std::string usageError(const std::string& problem) {
    return "pemvora-meter: " + problem + "\nTry 'pemvora-meter --help'.\n";
}

TEST(E2eWineMeterCommandLineTest, OptionsReadAsEveryCommandsAndUsageErrorsInTwoLines) {
    if (!fs::exists(PEMVORA_WINDOWS_METER_PROGRAM)) {
        GTEST_SKIP() << "no Windows build at " << PEMVORA_WINDOWS_METER_PROGRAM
                     << " (cmake --build --preset windows)";
    }
    const Scene scene;
    const fs::path exe = scene.dir() / "windows" / "pemvora-meter.exe";
    fs::create_directory(exe.parent_path());
    fs::copy_file(PEMVORA_WINDOWS_METER_PROGRAM, exe);
    const WinePrefix wine;

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // What the window says when it gets past its command line, with no display to show it on.
    const std::string noDisplay = "pemvora-meter: cannot show the window";
    const Case cases[] = {
        {{"--bogus"}, 2, usageError("unknown option '--bogus'")},
        {{"-x"}, 2, usageError("unknown option '-x'")},
        {{"file"}, 2, usageError("unexpected argument 'file'")},
        {{"--dump-layout-live"}, 2, usageError("missing value after --dump-layout-live")},
        {{"--dump-layout", "--trace-chart-tip"},
         2,
         usageError("missing value after --trace-chart-tip")},
        {{"--dump-layout-at-dpi=12"},
         2,
         usageError("--dump-layout-at-dpi needs a DPI from 48 to 480, not '12'")},
        {{"--dump-layout-at-dpi", "x"},
         2,
         usageError("--dump-layout-at-dpi needs a DPI from 48 to 480, not 'x'")},
        {{"--dump-layout=yes"}, 2, usageError("--dump-layout takes no value")},
        {{"--dump-icons", "--dump-icons"}, 2, usageError("--dump-icons was given twice")},
        {{"--dump-layout-at-close="}, 2, usageError("--dump-layout-at-close needs a file name")},
        // Both spellings of a value get past the command line, to the missing display.
        {{"--dump-layout-at-dpi=144"}, 1, noDisplay},
        {{"--trace-chart-tip", "t.txt", "--dump-layout-live=d.txt", "--dump-layout"}, 1, noDisplay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Finished run =
            withLineFeeds(runToEnd(wine.start(exe, c.args, exe.parent_path()), 120s));
        EXPECT_EQ(run.status, c.status);
        if (c.status == 2) {
            EXPECT_EQ(run.err, c.err);
        } else {
            EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
        }
        EXPECT_EQ(run.out, "");
    }
    for (const char* help : {"--help", "-h"}) {
        const Finished run =
            withLineFeeds(runToEnd(wine.start(exe, {help}, exe.parent_path()), 120s));
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.out.starts_with("usage: pemvora-meter ")) << run.out;
        EXPECT_EQ(run.err, "");
    }
    const Finished version =
        withLineFeeds(runToEnd(wine.start(exe, {"-V"}, exe.parent_path()), 120s));
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "pemvora-meter " PEMVORA_VERSION_TEXT "\n");
}

}  // namespace
}  // namespace pemvora::e2e
