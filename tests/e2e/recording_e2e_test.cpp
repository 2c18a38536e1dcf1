// `pemvora plot` and `pemvora export`, built, on a log that `pemvora log --record` has just
// written beside `pemvora sim --scenario ramp`.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "scene.h"

namespace pemvora::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<fs::path> dailyLogs(const fs::path& dir) {
    std::vector<fs::path> logs;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("QUMA") && name.ends_with(".csv")) {
            logs.push_back(entry.path());
        }
    }
    return logs;
}

std::size_t linesIn(const std::string& text) {
    std::size_t lines = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos;
         at = text.find("\r\n", at + 2)) {
        ++lines;
    }
    return lines;
}

TEST(E2eRecordingTest, PlotsAndExportsWhatTheMonitorJustLogged) {
    const Scene scene;
    auto sim = scene.start({"sim", "--port", "6", "--scenario", "ramp", "--for", "30"});
    ASSERT_TRUE(waitUntil([&] { return fs::exists(scene.dir() / "COM6"); }, 10s));
    const Finished log =
        runToEnd(scene.start({"log", "--port", "6", "--record", "--stopwatch", "--for", "5"}), 20s);
    ASSERT_EQ(log.status, 0) << log.err;
    const std::vector<fs::path> logs = dailyLogs(scene.dir());
    ASSERT_FALSE(logs.empty());
    const fs::path& written = logs.back();  // two when the run went past midnight
    const std::string name = written.filename().string();

    // No display: the picture is drawn offscreen, beside the log and named after it. Qt's own
    // notes on its way up (here: no XDG_RUNTIME_DIR) never reach the user.
    const Finished plot =
        runToEnd(scene.start({"plot", written.string()},
                             {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR="}),
                 20s);
    ASSERT_EQ(plot.status, 0) << plot.err;
    fs::path picture = written;
    picture.replace_extension(".png");
    ASSERT_TRUE(fs::exists(picture)) << plot.err;
    EXPECT_EQ(plot.err, "pemvora plot: " + std::to_string(linesIn(readFile(written)) - 1) +
                            " lines drawn, 0 skipped, into " + picture.string() + "\n");
    EXPECT_EQ(readFile(picture).substr(1, 3), "PNG");

    const Finished csv =
        runToEnd(scene.start({"export", written.string()}, {"TZ=Asia/Shanghai"}), 20s);
    ASSERT_EQ(csv.status, 0) << csv.err;
    const std::size_t dataLines = linesIn(readFile(written)) - 1;
    EXPECT_GE(dataLines, 3U);
    EXPECT_EQ(linesIn(csv.out), dataLines + 1);
    EXPECT_NE(csv.err.find(std::to_string(dataLines) + " rows, 0 lines skipped"), std::string::npos)
        << csv.err;
    // The date of the first row is the file's: QUMA<year><month><day>.csv.
    const std::size_t firstRow = csv.out.find("\r\n") + 2;
    const std::string stamp = csv.out.substr(firstRow, 25);
    EXPECT_EQ(stamp.substr(19), "+08:00") << stamp;
    const std::string year = stamp.substr(0, 4);
    const std::string month = std::to_string(std::stoi(stamp.substr(5, 2)));
    const std::string day = std::to_string(std::stoi(stamp.substr(8, 2)));
    EXPECT_EQ(name, "QUMA" + year + month + day + ".csv") << stamp;
}

}  // namespace
}  // namespace pemvora::e2e
