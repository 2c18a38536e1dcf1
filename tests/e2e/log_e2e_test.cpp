// `pemvora log`, built, against `pemvora sim` on a pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <utility>

#include "daily_log.h"
#include "scene.h"

namespace pemvora::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Every file starts with the header; returns the data lines of all of them, in order.
std::vector<std::string> dataLinesOf(const std::vector<DailyLog>& logs) {
    std::vector<std::string> lines;
    for (const DailyLog& log : logs) {
        EXPECT_EQ(lineEndProblem(log.bytes), "") << log.path;
        if (log.lines.empty()) {
            ADD_FAILURE() << log.path << " is empty";
            continue;
        }
        EXPECT_EQ(log.lines.front(), kGbkHeader) << log.path;
        lines.insert(lines.end(), log.lines.begin() + 1, log.lines.end());
    }
    return lines;
}

TEST(E2eLogTest, RecordsTenSecondsOfTheSteadyMeter) {
    const Scene scene;
    const auto sim = scene.startSim(1);
    const Finished log = runToEnd(
        scene.start({"log", "--port", "1", "--record", "--stopwatch", "--for", "10"}), 15s);
    ASSERT_EQ(log.status, 0) << log.err;
    EXPECT_TRUE(contains(log.err, "pemvora log: port 1 opened: /dev/pts/")) << log.err;
    EXPECT_FALSE(contains(log.err, "lost")) << log.err;

    const std::vector<DailyLog> logs = readDailyLogs(scene.dir());
    ASSERT_GE(logs.size(), 1u);
    ASSERT_LE(logs.size(), 2u) << "one file, or two when the date changed during the run";
    const std::vector<std::string> lines = dataLinesOf(logs);
    // The first tick creates the file and writes its header only; the other nine write a line
    // each (a file of a new date costs one more line for its header).
    const std::size_t fewest = logs.size() == 1 ? 9 : 8;
    EXPECT_GE(lines.size(), fewest);
    EXPECT_LE(lines.size(), 10u);
    EXPECT_EQ(readingPattern(lines), std::string(lines.size(), 'S'));
    // The elapsed-time clock runs: both totals grow every second.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const DataLine before = parseDataLine(lines[i - 1]);
        const DataLine after = parseDataLine(lines[i]);
        EXPECT_LT(std::stod(before.wattHours), std::stod(after.wattHours)) << i;
        EXPECT_LT(std::stod(before.ampHours), std::stod(after.ampHours)) << i;
    }
}

struct MissingPortCase {
    const char* name;
    int port;
    bool danglingLink;  // COM<n> beside the executable leads to a device that is gone
    const char* reason;
};

void PrintTo(const MissingPortCase& c, std::ostream* os) {
    *os << c.name;
}

class E2eLogMissingPortTest : public ::testing::TestWithParam<MissingPortCase> {};

TEST_P(E2eLogMissingPortTest, ExitsWith1AndSaysWhy) {
    const MissingPortCase& c = GetParam();
    const Scene scene;
    if (c.danglingLink) {
        fs::create_symlink("/dev/pts/pemvora-gone", scene.dir() / ("COM" + std::to_string(c.port)));
    }
    const Finished log = runToEnd(
        scene.start({"log", "--port", std::to_string(c.port), "--record", "--for", "1.5"}), 10s);
    EXPECT_EQ(log.status, 1) << log.err;
    EXPECT_TRUE(contains(log.err, "pemvora log: port " + std::to_string(c.port) + " failed: "))
        << log.err;
    EXPECT_TRUE(contains(log.err, c.reason)) << log.err;
    EXPECT_FALSE(contains(log.err, "opened")) << log.err;
    // The record box was ticked all the same: the log holds the readings of a closed port.
    const std::vector<std::string> lines = dataLinesOf(readDailyLogs(scene.dir()));
    EXPECT_EQ(readingPattern(lines), std::string(lines.size(), 'Z'));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, E2eLogMissingPortTest,
    ::testing::Values(MissingPortCase{"NothingThere", 20, false,
                                      "no such device: COM20 (no link COM20 in "},
                      MissingPortCase{"LinkToAGoneDevice", 2, true,
                                      "(a link to /dev/pts/pemvora-gone, which is not there)"}),
    [](const ::testing::TestParamInfo<MissingPortCase>& row) { return row.param.name; });

TEST(E2eLogTest, ReportsALostMeterAndLogsItsReadingsFallingToZero) {
    const Scene scene;
    auto sim = scene.startSim(1);
    auto log = scene.start({"log", "--port", "1", "--record", "--for", "9"});
    ASSERT_TRUE(waitUntil([&] { return contains(log->errors(), "opened"); }, 5s)) << log->errors();
    std::this_thread::sleep_for(3500ms);
    sim->signal(SIGKILL);
    ASSERT_TRUE(sim->wait(2s).has_value());
    EXPECT_TRUE(waitUntil([&] { return contains(log->errors(), "lost"); }, 2s)) << log->errors();
    EXPECT_TRUE(log->running()) << "a lost port ends nothing";

    const Finished end = runToEnd(std::move(log), 10s);
    ASSERT_EQ(end.status, 0) << end.err;
    EXPECT_TRUE(contains(end.err, "pemvora log: port 1 lost: device lost")) << end.err;
    const std::vector<std::string> lines = dataLinesOf(readDailyLogs(scene.dir()));
    const std::string pattern = readingPattern(lines);
    // Steady lines until the watchdog finds the readings 3 s old, zeros from then on: the
    // lines written before the loss all stay.
    const std::size_t firstZero = pattern.find('Z');
    ASSERT_NE(firstZero, std::string::npos) << pattern;
    EXPECT_GE(firstZero, 2u) << pattern;
    EXPECT_EQ(pattern, std::string(firstZero, 'S') + std::string(pattern.size() - firstZero, 'Z'));
    EXPECT_GE(pattern.size() - firstZero, 2u) << pattern;
}

class E2eLogSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(E2eLogSignalTest, StopsCleanly) {
    const Scene scene;
    const auto sim = scene.startSim(1);
    auto log = scene.start({"log", "--port", "1", "--record"});
    ASSERT_TRUE(waitUntil([&] { return contains(log->errors(), "opened"); }, 5s)) << log->errors();
    std::this_thread::sleep_for(2500ms);
    log->signal(GetParam());
    const Finished end = runToEnd(std::move(log), 3s);
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_TRUE(contains(end.err, "pemvora log: stopped")) << end.err;
    const std::vector<std::string> lines = dataLinesOf(readDailyLogs(scene.dir()));
    EXPECT_GE(lines.size(), 1u);
    EXPECT_EQ(readingPattern(lines), std::string(lines.size(), 'S'));
}

INSTANTIATE_TEST_SUITE_P(Signals, E2eLogSignalTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& row) {
                             return row.param == SIGINT ? std::string("SIGINT")
                                                        : std::string("SIGTERM");
                         });

// A folder standing where the daily log should be: creation fails, the ticks lose their lines
// and the logger goes on; once the folder is gone the next tick starts the file.
TEST(E2eLogTest, LogPathTakenByAFolderLosesOnlyThoseTicks) {
    const Scene scene;
    const std::string name = todaysLogName();
    const fs::path blocker = scene.dir() / name;
    fs::create_directory(blocker);
    const auto sim = scene.startSim(1);
    auto log = scene.start({"log", "--port", "1", "--record", "--for", "6"});
    ASSERT_TRUE(waitUntil([&] { return contains(log->errors(), "opened"); }, 5s)) << log->errors();
    std::this_thread::sleep_for(3000ms);
    EXPECT_TRUE(log->running());
    EXPECT_TRUE(fs::is_empty(blocker)) << "nothing is written into the folder";
    fs::remove(blocker);

    const Finished end = runToEnd(std::move(log), 10s);
    ASSERT_EQ(end.status, 0) << end.err;
    if (todaysLogName() != name) {
        GTEST_SKIP() << "the date changed during the run";
    }
    ASSERT_TRUE(fs::is_regular_file(blocker));
    const std::vector<std::string> lines = dataLinesOf(readDailyLogs(scene.dir()));
    EXPECT_GE(lines.size(), 1u);
    EXPECT_LE(lines.size(), 3u) << "only the ticks after the folder went write";
    EXPECT_EQ(readingPattern(lines), std::string(lines.size(), 'S'));
}

// Two loggers on two meters, each with a folder of its own: one by port number into a folder
// that does not exist yet, one by device path. Nothing lands beside the executable.
TEST(E2eLogTest, TwoLoggersWriteIntoTheirOwnFolders) {
    const Scene scene;
    const auto sim1 = scene.startSim(1);
    const auto sim2 = scene.startSim(2);
    const fs::path dir1 = scene.dir() / "meters" / "com1";
    const fs::path dir2 = scene.dir() / "meters" / "by-path";
    const std::string device2 = (scene.dir() / "COM2").string();
    auto log1 =
        scene.start({"log", "--port", "1", "--record", "--log-dir", dir1.string(), "--for", "4"});
    auto log2 = scene.start(
        {"log", "--device", device2, "--record", "--log-dir", "meters/by-path", "--for", "4"});
    const Finished end1 = runToEnd(std::move(log1), 10s);
    const Finished end2 = runToEnd(std::move(log2), 10s);
    ASSERT_EQ(end1.status, 0) << end1.err;
    ASSERT_EQ(end2.status, 0) << end2.err;
    EXPECT_TRUE(contains(end1.err, "pemvora log: port 1 opened: /dev/pts/")) << end1.err;
    EXPECT_TRUE(contains(end2.err, "pemvora log: device " + device2 + " opened: /dev/pts/"))
        << end2.err;
    // The relative folder is named in full, as the path of the file written.
    for (const auto& [end, dir] : {std::pair{&end1, dir1}, std::pair{&end2, dir2}}) {
        const std::vector<DailyLog> logs = readDailyLogs(dir);
        ASSERT_FALSE(logs.empty()) << dir;
        EXPECT_TRUE(contains(end->err, "pemvora log: recording into " + logs.front().path.string()))
            << end->err;
        const std::vector<std::string> lines = dataLinesOf(logs);
        EXPECT_GE(lines.size(), 2u) << dir;
        EXPECT_EQ(readingPattern(lines), std::string(lines.size(), 'S')) << dir;
    }
    EXPECT_TRUE(readDailyLogs(scene.dir()).empty());
}

TEST(E2eLogTest, AMissingDeviceFailsWithItsPath) {
    const Scene scene;
    const Finished log = runToEnd(
        scene.start({"log", "--device", "/dev/serial/by-id/pemvora-gone", "--for", "1"}), 10s);
    EXPECT_EQ(log.status, 1) << log.err;
    EXPECT_TRUE(contains(log.err,
                         "pemvora log: device /dev/serial/by-id/pemvora-gone failed: no "
                         "such device: /dev/serial/by-id/pemvora-gone"))
        << log.err;
}

}  // namespace
}  // namespace pemvora::e2e
