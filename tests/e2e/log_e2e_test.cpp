// `pemvora log`, built, against `pemvora sim` on a pseudo-terminal.
#include <gtest/gtest.h>

#include <signal.h>
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "daily_log.h"
#include "platform/gbk.h"
#include "platform/terminal_line.h"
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

// Whether a daily log in `dir` holds its header and a line, without judging the files: one
// looked at between its creation and its header is empty for a moment.
bool holdsALoggedLine(const fs::path& dir) {
    const std::vector<DailyLog> logs = readDailyLogs(dir);
    return std::any_of(logs.begin(), logs.end(),
                       [](const DailyLog& daily) { return daily.lines.size() >= 2; });
}

// Whether `err` reports the port lost or lines of the log lost (the closing summary's
// counts, "0 lost", are no report).
bool reportsALoss(const std::string& err) {
    return contains(err, " lost: ") || contains(err, "lines lost from");
}

TEST(E2eLogTest, RecordsTenSecondsOfTheSteadyMeter) {
    const Scene scene;
    const auto sim = scene.startSim(1);
    const Finished log = runToEnd(
        scene.start({"log", "--port", "1", "--record", "--stopwatch", "--for", "10"}), 15s);
    ASSERT_EQ(log.status, 0) << log.err;
    EXPECT_TRUE(contains(log.err, "pemvora log: port 1 opened: /dev/pts/")) << log.err;
    EXPECT_FALSE(reportsALoss(log.err)) << log.err;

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
    const char* linkTo;  // where COM<n> beside the executable leads; nullptr: no link
    const char* reason;
};

void PrintTo(const MissingPortCase& c, std::ostream* os) {
    *os << c.name;
}

class E2eLogMissingPortTest : public ::testing::TestWithParam<MissingPortCase> {};

TEST_P(E2eLogMissingPortTest, ExitsWith1AndSaysWhy) {
    const MissingPortCase& c = GetParam();
    const Scene scene;
    if (c.linkTo != nullptr) {
        fs::create_symlink(c.linkTo, scene.dir() / ("COM" + std::to_string(c.port)));
    }
    // Without --for or --reconnect: nothing is left to wait for, so it ends at once, and says
    // that this is what ended it.
    const fs::path summary = scene.dir() / "summary.json";
    const Finished log = runToEnd(scene.start({"log", "--port", std::to_string(c.port), "--record",
                                               "--summary", summary.string()}),
                                  10s);
    EXPECT_EQ(log.status, 1) << log.err;
    EXPECT_TRUE(contains(log.err, "pemvora log: ended by the port never opened\n")) << log.err;
    EXPECT_FALSE(contains(log.err, "--for")) << log.err;
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(readFile(summary))).object();
    EXPECT_EQ(json.value("ended_by").toString().toStdString(), "the port never opened")
        << readFile(summary);
    EXPECT_TRUE(contains(log.err, "pemvora log: port " + std::to_string(c.port) + " failed: "))
        << log.err;
    EXPECT_TRUE(contains(log.err, c.reason)) << log.err;
    EXPECT_FALSE(contains(log.err, " opened: ")) << log.err;
    EXPECT_TRUE(contains(log.err, "pemvora log: stopped\npemvora log: ran ")) << log.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, E2eLogMissingPortTest,
    ::testing::Values(
        MissingPortCase{"NothingThere", 20, nullptr, "no such device: COM20 (no link COM20 in "},
        MissingPortCase{"LinkToAGoneDevice", 2, "/dev/pts/pemvora-gone",
                        "(a link to /dev/pts/pemvora-gone, which is not there)"},
        MissingPortCase{"LinkToTheNullDevice", 3, "/dev/null",
                        "port 3 failed: not a serial device: /dev/null"},
        MissingPortCase{"LinkToADirectory", 4, "/", "port 4 failed: is a directory: /"}),
    [](const ::testing::TestParamInfo<MissingPortCase>& row) { return row.param.name; });

TEST(E2eLogTest, ReportsALostMeterAndLogsItsReadingsFallingToZero) {
    const Scene scene;
    auto sim = scene.startSim(1);
    auto log = scene.start({"log", "--port", "1", "--record", "--for", "9"});
    ASSERT_TRUE(waitUntil([&] { return contains(log->errors(), "opened"); }, 5s)) << log->errors();
    std::this_thread::sleep_for(3500ms);
    sim->signal(SIGKILL);
    ASSERT_TRUE(sim->wait(2s).has_value());
    EXPECT_TRUE(waitUntil([&] { return contains(log->errors(), " lost: "); }, 2s)) << log->errors();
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

// Seconds since midnight of a data line's time of day (H时M分S秒 in GBK): the first three runs
// of digits.
int secondOfDay(const std::string& line) {
    int parts[3] = {0, 0, 0};
    std::size_t at = 0;
    for (int& part : parts) {
        at = line.find_first_of("0123456789", at);
        const std::size_t end = line.find_first_not_of("0123456789", at);
        part = std::stoi(line.substr(at, end - at));
        at = end;
    }
    return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

// "log written again from 2024-12-22 14:30:09 on" in `errors` names the time of `lines`' first
// data line: a second that is in the file.
void expectWrittenAgainAtTheFirstLine(const std::string& errors,
                                      const std::vector<std::string>& lines) {
    const std::string said = "pemvora log: log written again from ";
    const std::size_t at = errors.find(said);
    ASSERT_NE(at, std::string::npos) << errors;
    ASSERT_FALSE(lines.empty());
    const std::string time = errors.substr(at + said.size() + 11, 8);  // after the date
    const int second = std::stoi(time.substr(0, 2)) * 3600 + std::stoi(time.substr(3, 2)) * 60 +
                       std::stoi(time.substr(6, 2));
    EXPECT_EQ(second, secondOfDay(lines.front())) << errors << lines.front();
}

double secondOfDay(std::chrono::system_clock::time_point when) {
    const std::time_t whole = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&whole, &local);
    const auto fraction = when - std::chrono::system_clock::from_time_t(whole);
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec +
           std::chrono::duration<double>(fraction).count();
}

// A meter that turns to noise alone (the garbled scenario: four seconds of steady frames, then
// bytes that never decode): the logged readings fall to zero three seconds after the last good
// frame, though bytes keep coming.
TEST(E2eLogTest, ANoiseOnlyLineIsLoggedAsZeroFromThreeSecondsAfterTheLastGoodFrame) {
    const Scene scene;
    const std::string name = todaysLogName();
    const auto sim = scene.startSim(1, "garbled");
    const double lastGoodFrame = secondOfDay(std::chrono::system_clock::now()) + 4.0;
    const Finished end =
        runToEnd(scene.start({"log", "--port", "1", "--record", "--for", "10"}), 15s);
    ASSERT_EQ(end.status, 0) << end.err;
    EXPECT_FALSE(reportsALoss(end.err)) << end.err;
    if (todaysLogName() != name) {
        GTEST_SKIP() << "the date changed during the run";
    }
    const std::vector<std::string> lines = dataLinesOf(readDailyLogs(scene.dir()));
    const std::string pattern = readingPattern(lines);
    const std::size_t firstZero = pattern.find('Z');
    ASSERT_NE(firstZero, std::string::npos) << "noise kept the readings alive: " << pattern;
    ASSERT_GE(firstZero, 1u) << pattern;
    EXPECT_EQ(pattern, std::string(firstZero, 'S') + std::string(pattern.size() - firstZero, 'Z'));
    EXPECT_GE(pattern.size() - firstZero, 2u) << pattern;
    // The watchdog clears at the first tick whose second is three past the last good frame's.
    const double after = secondOfDay(lines[firstZero]) - lastGoodFrame;
    EXPECT_GE(after, 2.0) << pattern;
    EXPECT_LE(after, 3.5) << pattern;
    EXPECT_GE(secondOfDay(lines[firstZero - 1]) - lastGoodFrame, 1.0) << pattern;
}

// The meter is killed in the middle of a frame and a meter is back on the same port 5 s later. With
// --reconnect the logger opens it again within 2 s and its log goes on: live lines, zero lines
// while the meter was away, live lines again, none of them torn or made of the half frame, and the
// totals of the elapsed-time clock run on. Without it the port stays closed.
class E2eLogReconnectTest : public ::testing::TestWithParam<bool> {};

TEST_P(E2eLogReconnectTest, AMeterBackOnThePortIsReopenedOnlyWhenAsked) {
    const bool reconnect = GetParam();
    const Scene scene;
    const auto first = scene.startSim(1);
    const fs::path summaryFile = scene.dir() / "summary.json";
    std::vector<std::string> args{"log",      "--port",      "1",
                                  "--record", "--stopwatch", "--for",
                                  "16",       "--summary",   summaryFile.string()};
    if (reconnect) {
        args.emplace_back("--reconnect");
    }
    auto log = scene.start(args);
    ASSERT_TRUE(waitUntil([&] { return contains(log->errors(), "opened"); }, 5s)) << log->errors();
    // The meter sends a frame every 58 ms, back to back: the kill lands inside one, and leaves
    // the link COM1 pointing nowhere, as an adapter pulled from under its by-id link does.
    std::this_thread::sleep_for(3s);
    first->signal(SIGKILL);
    ASSERT_TRUE(first->wait(2s).has_value());
    ASSERT_TRUE(waitUntil([&] { return contains(log->errors(), " lost: "); }, 2s)) << log->errors();
    std::this_thread::sleep_for(5s);
    const auto second = scene.startSim(1);
    if (reconnect) {  // without it, the end's messages show the port was never reopened
        EXPECT_TRUE(waitUntil([&] { return contains(log->errors(), "reopened"); }, 4s))
            << log->errors();
    }

    const Finished end = runToEnd(std::move(log), 15s);
    ASSERT_EQ(end.status, 0) << end.err;
    const std::size_t opened = end.err.find("pemvora log: port 1 opened: /dev/pts/");
    const std::size_t lost = end.err.find("pemvora log: port 1 lost: device lost");
    const std::size_t reopened = end.err.find("pemvora log: port 1 reopened: /dev/pts/");
    EXPECT_LT(opened, lost) << end.err;
    // The tries after the loss fail for their own reason (the link points nowhere), never
    // with the loss's again.
    EXPECT_FALSE(contains(end.err, "port 1 failed: device lost")) << end.err;
    if (reconnect) {
        EXPECT_LT(lost, reopened) << end.err;
        EXPECT_NE(reopened, std::string::npos) << end.err;
    } else {
        EXPECT_EQ(reopened, std::string::npos) << end.err;
    }

    EXPECT_TRUE(contains(end.err, reconnect ? "pemvora log: port: lost 1, reopened 1\n"
                                            : "pemvora log: port: lost 1, reopened 0\n"))
        << end.err;
    // Every frame decoded read the steady meter: no frame torn by the kill was completed by
    // the bytes of the next meter, and none of its frames was taken from the middle.
    const QJsonObject summary =
        QJsonDocument::fromJson(QByteArray::fromStdString(readFile(summaryFile))).object();
    EXPECT_EQ(summary["port_lost"].toInt(), 1);
    EXPECT_EQ(summary["port_reopened"].toInt(), reconnect ? 1 : 0);
    EXPECT_GT(summary["frames_decoded"].toInt(), 0);
    EXPECT_EQ(summary["frames_noise"].toInt(), 0);
    for (const char* key : {"min", "max"}) {
        EXPECT_EQ(summary["voltage"][key].toDouble(), 12.345) << key;
        EXPECT_EQ(summary["current"][key].toDouble(), 1.234) << key;
    }
    EXPECT_GE(summary["seconds"].toDouble(), 16.0);

    const std::vector<std::string> lines = dataLinesOf(readDailyLogs(scene.dir()));
    const std::string pattern = readingPattern(lines);
    const std::size_t firstZero = pattern.find('Z');
    ASSERT_NE(firstZero, std::string::npos) << pattern;
    EXPECT_GE(firstZero, 2U) << pattern;
    // The final total: the last line's, plus what the clock added after it.
    EXPECT_GE(summary["watt_hours"].toDouble(), std::stod(parseDataLine(lines.back()).wattHours));
    const std::size_t liveAgain = pattern.find('S', firstZero);
    if (reconnect) {
        ASSERT_NE(liveAgain, std::string::npos) << pattern;
        EXPECT_GE(liveAgain - firstZero, 2U) << pattern;
        EXPECT_EQ(pattern.substr(liveAgain), std::string(pattern.size() - liveAgain, 'S'))
            << pattern;
        EXPECT_GE(pattern.size() - liveAgain, 2U) << pattern;
    } else {
        EXPECT_EQ(pattern.substr(firstZero), std::string(pattern.size() - firstZero, 'Z'))
            << pattern;
    }
    // The energy total grows between live seconds, holds between zero ones, never restarts. The
    // clock's tick may fall on either side of the log's within a second, so a second where the
    // meter went or came back may add or not.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const double before = std::stod(parseDataLine(lines[i - 1]).wattHours);
        const double after = std::stod(parseDataLine(lines[i]).wattHours);
        if (pattern[i - 1] != pattern[i]) {
            EXPECT_LE(before, after) << i << " in " << pattern;
        } else if (pattern[i] == 'S') {
            EXPECT_LT(before, after) << i << " in " << pattern;
        } else {
            EXPECT_EQ(before, after) << i << " in " << pattern;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, E2eLogReconnectTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& row) {
                             return row.param ? std::string("Reconnect")
                                              : std::string("StaysClosed");
                         });

// The meter's link COM1 beside the executable goes with its meter while another serial device is
// linked as COM1 in the user's port folder, where port 1 would now lead. The tries wait for the
// meter's own link and open nothing else; a meter back on that link is reopened.
TEST(E2eLogTest, ReconnectWaitsForTheMetersOwnLinkAndNeverOpensAnotherDevice) {
    const Scene scene;
    auto first = scene.startSim(1);
    platform::PseudoTerminal other;
    ASSERT_EQ(other.open(), "");
    const fs::path userFolder = scene.dir() / "run" / "pemvora";
    fs::create_directory(userFolder);
    fs::permissions(userFolder, fs::perms::owner_all);
    fs::create_symlink(other.slavePath(), userFolder / "COM1");

    auto log = scene.start({"log", "--port", "1", "--reconnect", "--for", "30"});
    ASSERT_TRUE(waitUntil([&] { return contains(log->errors(), "opened"); }, 5s)) << log->errors();
    const std::string link = (scene.dir() / "COM1").string();
    EXPECT_TRUE(contains(log->errors(), "pemvora log: port 1 is " + link + "\n")) << log->errors();
    // Stopped cleanly, the simulator takes its link away.
    first->signal(SIGTERM);
    ASSERT_EQ(first->wait(5s), 0);
    ASSERT_FALSE(fs::exists(fs::symlink_status(link)));
    ASSERT_TRUE(waitUntil([&] { return contains(log->errors(), " lost: "); }, 3s)) << log->errors();
    // The first try fails on the missing link; two more come within 4 s, saying nothing new.
    ASSERT_TRUE(waitUntil(
        [&] { return contains(log->errors(), "port 1 failed: no such device: " + link); }, 5s))
        << log->errors();
    std::this_thread::sleep_for(4500ms);
    EXPECT_FALSE(contains(log->errors(), "reopened")) << log->errors();

    const auto second = scene.startSim(1);
    EXPECT_TRUE(waitUntil([&] { return contains(log->errors(), "reopened"); }, 5s))
        << log->errors();
    log->signal(SIGTERM);
    const Finished end = runToEnd(std::move(log), 10s);
    ASSERT_EQ(end.status, 0) << end.err;
    const std::string otherDevice = fs::canonical(other.slavePath()).string();
    EXPECT_FALSE(contains(end.err, ": " + otherDevice + "\n")) << end.err;
    EXPECT_TRUE(contains(end.err, "pemvora log: port: lost 1, reopened 1\n")) << end.err;
}

class E2eLogSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(E2eLogSignalTest, StopsCleanly) {
    const Scene scene;
    const auto sim = scene.startSim(1);
    auto log = scene.start({"log", "--port", "1", "--record"});
    ASSERT_TRUE(waitUntil([&] { return contains(log->errors(), "opened"); }, 5s)) << log->errors();
    ASSERT_TRUE(waitUntil([&] { return holdsALoggedLine(scene.dir()); }, 10s)) << "no line logged";
    log->signal(GetParam());
    const Finished end = runToEnd(std::move(log), 3s);
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_TRUE(contains(end.err, "pemvora log: stopped")) << end.err;
    // A signal ends the run with its summary too.
    EXPECT_TRUE(contains(end.err, "pemvora log: stopped\npemvora log: ran ")) << end.err;
    EXPECT_TRUE(contains(end.err, "pemvora log: port: lost 0, reopened 0\n")) << end.err;
    EXPECT_TRUE(contains(end.err, "pemvora log: voltage: min 12.345, mean 12.345, max 12.345 V\n"))
        << end.err;
    const std::vector<std::string> lines = dataLinesOf(readDailyLogs(scene.dir()));
    EXPECT_GE(lines.size(), 1u);
    EXPECT_EQ(readingPattern(lines), std::string(lines.size(), 'S'));
}

INSTANTIATE_TEST_SUITE_P(Signals, E2eLogSignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& row) {
                             return row.param == SIGINT    ? std::string("SIGINT")
                                    : row.param == SIGTERM ? std::string("SIGTERM")
                                                           : std::string("SIGHUP");
                         });

// A folder standing where the daily log should be: the ticks lose their lines, which the
// logger reports once with the reason, and goes on; once the folder is gone the next tick starts
// the file, which it reports too. A run that lost lines ends with exit code 1.
TEST(E2eLogTest, LogPathTakenByAFolderIsReportedAndOnlyThoseTicksAreLost) {
    const Scene scene;
    const std::string name = todaysLogName();
    const fs::path blocker = scene.dir() / name;
    fs::create_directory(blocker);
    const auto sim = scene.startSim(1);
    auto log = scene.start({"log", "--port", "1", "--record", "--for", "6"});
    ASSERT_TRUE(waitUntil([&] { return contains(log->errors(), "opened"); }, 5s)) << log->errors();
    EXPECT_TRUE(waitUntil([&] { return contains(log->errors(), "lines lost"); }, 3s))
        << log->errors();
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(log->running());
    EXPECT_TRUE(fs::is_empty(blocker)) << "nothing is written into the folder";
    fs::remove(blocker);

    const Finished end = runToEnd(std::move(log), 10s);
    EXPECT_EQ(end.status, 1) << end.err;
    if (todaysLogName() != name) {
        GTEST_SKIP() << "the date changed during the run";
    }
    EXPECT_TRUE(contains(end.err, " on: cannot open " + name + ": is a directory\n")) << end.err;
    const auto lossLines = [](const std::string& text, const std::string& part) {
        std::size_t count = 0;
        for (std::size_t at = text.find(part); at != std::string::npos;
             at = text.find(part, at + 1)) {
            ++count;
        }
        return count;
    };
    EXPECT_EQ(lossLines(end.err, "pemvora log: lines lost from "), 1u) << end.err;
    EXPECT_EQ(lossLines(end.err, "pemvora log: log written again from "), 1u) << end.err;
    EXPECT_LT(end.err.find("lines lost"), end.err.find("written again")) << end.err;
    ASSERT_TRUE(fs::is_regular_file(blocker));
    const std::vector<std::string> lines = dataLinesOf(readDailyLogs(scene.dir()));
    EXPECT_GE(lines.size(), 1u);
    EXPECT_LE(lines.size(), 3u) << "only the ticks after the folder went write";
    EXPECT_EQ(readingPattern(lines), std::string(lines.size(), 'S'));
    expectWrittenAgainAtTheFirstLine(end.err, lines);
}

// The log folder moved away in the middle of a recording: the tick that makes it again, with
// the new file's header, has lost its line, and says so; the next line ends the loss.
TEST(E2eLogTest, ALogFolderMovedAwayIsReportedAsALoss) {
    const Scene scene;
    const fs::path folder = scene.dir() / "logs";
    const auto sim = scene.startSim(1);
    auto log = scene.start(
        {"log", "--port", "1", "--record", "--log-dir", folder.string(), "--for", "30"});
    ASSERT_TRUE(
        waitUntil([&] { return fs::is_directory(folder) && holdsALoggedLine(folder); }, 10s))
        << log->errors();
    fs::rename(folder, scene.dir() / "moved");
    EXPECT_TRUE(waitUntil([&] { return contains(log->errors(), "written again"); }, 10s))
        << log->errors();
    log->signal(SIGTERM);
    const Finished end = runToEnd(std::move(log), 10s);
    EXPECT_EQ(end.status, 1) << end.err;
    EXPECT_TRUE(contains(end.err, " on: the log folder " + folder.string() +
                                      " was gone: made again, with a new QUMA"))
        << end.err;
    EXPECT_TRUE(contains(end.err, " on, after 1 line lost\n")) << end.err;
    expectWrittenAgainAtTheFirstLine(end.err, dataLinesOf(readDailyLogs(folder)));
}

// The whole run blocked: the loss is reported and never ends, the exit code says so.
TEST(E2eLogTest, ALogThatIsNeverWrittenEndsTheRunWithExitCode1) {
    const Scene scene;
    const std::string name = todaysLogName();
    fs::create_directory(scene.dir() / name);
    const auto sim = scene.startSim(1);
    const Finished end =
        runToEnd(scene.start({"log", "--port", "1", "--record", "--for", "2.5"}), 10s);
    EXPECT_EQ(end.status, 1) << end.err;
    EXPECT_TRUE(contains(end.err, "pemvora log: lines lost from ")) << end.err;
    EXPECT_FALSE(contains(end.err, "written again")) << end.err;
    EXPECT_TRUE(contains(end.err, "pemvora log: stopped")) << end.err;
}

// Under a file-size limit (`ulimit -f`) the day's file cannot grow: a write at the limit fails
// and one that would cross it is cut short and taken back; the logger lives on either way and
// reports the lost lines.
TEST(E2eLogTest, AFileSizeLimitLosesTheLinesAndKillsNothing) {
    constexpr int kBlocks = 8;  // of 512 bytes: ulimit -f's unit
    constexpr std::size_t kLimit = std::size_t{kBlocks} * 512;
    struct Case {
        const char* name;
        std::size_t size;  // of the day's file at the start
    };
    const Case cases[] = {
        {"the file ends on the limit", kLimit},
        {"the next line would cross the limit", kLimit - 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Scene scene;
        const std::string name = todaysLogName();
        std::string bytes = kGbkHeader + "\r\n";
        while (bytes.size() + 8 <= c.size) {
            bytes += "filler\r\n";
        }
        bytes += std::string(c.size - bytes.size(), '-');
        std::ofstream(scene.dir() / name, std::ios::binary) << bytes;
        const auto sim = scene.startSim(1);
        const std::string pemvora = scene.pemvora().string();
        const Finished log = runToEnd(
            std::make_unique<Process>(
                "/bin/sh",
                std::vector<std::string>{
                    "-c", "ulimit -f " + std::to_string(kBlocks) + " && exec \"$0\" \"$@\"",
                    pemvora, "log", "--port", "1", "--record", "--for", "3"},
                scene.dir(), scene.environment()),
            10s);
        ASSERT_TRUE(log.status.has_value());
        EXPECT_NE(*log.status, 128 + SIGXFSZ) << "killed by the limit";
        EXPECT_EQ(*log.status, 1) << "lines were lost: " << log.err;
        EXPECT_TRUE(contains(log.err, "pemvora log: lines lost from ")) << log.err;
        EXPECT_TRUE(contains(log.err, "pemvora log: stopped")) << log.err;
        if (todaysLogName() != name) {
            GTEST_SKIP() << "the date changed during the run";
        }
        EXPECT_EQ(readFile(scene.dir() / name), bytes) << "no line and no part of one added";
    }
}

// Under a file-size limit smaller than a lock file, QSerialPort cannot write the line's lock:
// the refusal says so, and no program is blamed for holding the line. (The logger's standard
// error goes through a pipe, which the limit does not reach, to the file the test reads.)
TEST(E2eLogTest, ALockFileThatCannotBeWrittenIsSaidSo) {
    const Scene scene;
    const auto sim = scene.startSim(1);
    const std::string line = fs::canonical(scene.dir() / "COM1").string();
    const Finished log =
        runToEnd(std::make_unique<Process>(
                     "/bin/bash",
                     std::vector<std::string>{
                         "-c", R"(set -o pipefail; (ulimit -f 0 && exec "$0" "$@") 2>&1 | cat >&2)",
                         scene.pemvora().string(), "log", "--port", "1", "--for", "1"},
                     scene.dir(), scene.environment()),
                 10s);
    EXPECT_EQ(log.status, 1) << log.err;
    // The lock file of /dev/pts/N is LCK..pts_N, in whichever lock folder QSerialPort took.
    std::string lockName = "LCK.." + line.substr(std::string("/dev/").size());
    std::replace(lockName.begin(), lockName.end(), '/', '_');
    const std::size_t said =
        log.err.find("pemvora log: port 1 failed: cannot write the lock file /");
    ASSERT_NE(said, std::string::npos) << log.err;
    const std::string failure = log.err.substr(said, log.err.find('\n', said) - said);
    EXPECT_TRUE(failure.ends_with("/" + lockName + ": file too large")) << log.err;
    EXPECT_FALSE(contains(log.err, "in use")) << log.err;
}

// A second reader of the monitor's line is turned away by the monitor's lock, whoever runs it
// (root passes the line's exclusive flag), and the monitor reads on as if nothing happened.
TEST(E2eLogTest, ADecodeOfTheLoggersLineIsRefusedAndTheLoggerReadsOn) {
    const Scene scene;
    const auto sim = scene.startSim(1);
    auto log = scene.start({"log", "--port", "1", "--record", "--for", "6"});
    ASSERT_TRUE(waitUntil([&] { return contains(log->errors(), "opened"); }, 5s)) << log->errors();
    const fs::path link = scene.dir() / "COM1";
    const Finished decode = runToEnd(scene.start({"decode", link.string()}), 5s);
    EXPECT_EQ(decode.status, 2) << decode.err;
    EXPECT_EQ(decode.err,
              "pemvora decode: in use by another program: " + fs::canonical(link).string() +
                  " (pemvora, pid " + std::to_string(log->pid()) + ")\n");
    EXPECT_EQ(decode.out, "");

    const Finished end = runToEnd(std::move(log), 10s);
    ASSERT_EQ(end.status, 0) << end.err;
    EXPECT_FALSE(reportsALoss(end.err)) << end.err;
    const std::vector<std::string> lines = dataLinesOf(readDailyLogs(scene.dir()));
    EXPECT_GE(lines.size(), 4u);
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

// A line that stays open but delivers nothing, as when another program takes its bytes: the
// test holds the pseudo-terminal and stops writing to it. The logger says so once after 10 s
// without a frame, again when frames come back, and counts the silence in its summary.
TEST(E2eLogTest, AnOpenLineWithoutFramesIsSaidSilentAndCounted) {
    const Scene scene;
    platform::PseudoTerminal meter;
    ASSERT_EQ(meter.open(), "");
    const std::vector<std::uint8_t> frame{0xA1, 0x07, 0x00, 0x10, 0x01, 0x02, 0x03,
                                          0x04, 0x05, 0x00, 0x01, 0x02, 0x03, 0x04};
    const fs::path summaryFile = scene.dir() / "summary.json";
    auto log = scene.start(
        {"log", "--device", meter.slavePath(), "--record", "--summary", summaryFile.string()});
    ASSERT_TRUE(waitUntil([&] { return contains(log->errors(), "opened"); }, 5s)) << log->errors();
    // Frames until one is logged, then nothing.
    ASSERT_TRUE(waitUntil(
        [&] {
            meter.write(frame);
            return contains(log->errors(), "recording into") && holdsALoggedLine(scene.dir());
        },
        10s));
    const std::string silent =
        "pemvora log: device " + meter.slavePath() + " open but no frame for 10 s\n";
    ASSERT_TRUE(waitUntil([&] { return contains(log->errors(), silent); }, 15s)) << log->errors();
    ASSERT_TRUE(waitUntil(
        [&] {
            meter.write(frame);
            return contains(log->errors(), " frames again after ");
        },
        5s))
        << log->errors();
    log->signal(SIGTERM);
    const Finished end = runToEnd(std::move(log), 5s);
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_EQ(end.err.find(silent), end.err.rfind(silent)) << "said once:\n" << end.err;
    EXPECT_TRUE(contains(end.err, "pemvora log: port silent: 1 time\n")) << end.err;
    const QJsonObject summary =
        QJsonDocument::fromJson(QByteArray::fromStdString(readFile(summaryFile))).object();
    EXPECT_EQ(summary["port_silent"].toInt(), 1);
    EXPECT_EQ(summary["port_lost"].toInt(), 0);
}

// A discharge cut off by a power cut: today's log ends with 65 s of the clock's totals and a
// line cut short. A logger says what the log offers; one with --resume carries it on.
TEST(E2eLogTest, ResumeCarriesTheClockAndTheTotalsOnFromTodaysLog) {
    const Scene scene;
    const std::string name = todaysLogName();
    std::string cutOff = kGbkHeader + "\r\n";
    for (int second = 0; second < 67; ++second) {
        const int counted = std::max(second - 1, 0);  // two lines before the clock's first tick
        const std::string totals = counted == 0
                                       ? "0,Wh,0,Ah"
                                       : "9." + std::to_string(3000 + counted * 10) + ",Wh,1." +
                                             std::to_string(2000 + counted * 10) + ",Ah";
        cutOff += platform::utf8ToGbk("0时" + std::to_string(1 + second / 60) + "分" +
                                      std::to_string(second % 60) +
                                      "秒,3.300,V,0.500,A,1.650,W,6.600,R," + totals) +
                  "\r\n";
    }
    cutOff += platform::utf8ToGbk("0时2分7秒,3.300,V,0.5");
    for (const char* folder : {"told", "resumed"}) {
        fs::create_directory(scene.dir() / folder);
        std::ofstream(scene.dir() / folder / name, std::ios::binary) << cutOff;
    }
    const std::string figures = "00:01:05, 9.3650 Wh, 1.2650 Ah";
    const auto sim = scene.startSim(1);

    const Finished told = runToEnd(scene.start({"log", "--port", "1", "--record", "--log-dir",
                                                (scene.dir() / "told").string(), "--for", "1"}),
                                   15s);
    const Finished resumed =
        runToEnd(scene.start({"log", "--port", "1", "--record", "--stopwatch", "--resume",
                              "--log-dir", (scene.dir() / "resumed").string(), "--for", "3",
                              "--summary", (scene.dir() / "summary.json").string()}),
                 15s);
    if (todaysLogName() != name) {
        GTEST_SKIP() << "the date changed during the test";
    }
    EXPECT_EQ(told.status, 0) << told.err;
    EXPECT_TRUE(contains(told.err, "pemvora log: today's log " + name + " ends with a clock at " +
                                       figures + "; --resume carries them on\n"))
        << told.err;
    EXPECT_TRUE(contains(told.err, "pemvora log: totals: 0 Wh, 0 Ah\n")) << told.err;

    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_TRUE(contains(resumed.err, "pemvora log: carrying on today's log " + name +
                                          ": the clock from " + figures + "\n"))
        << resumed.err;
    // The clock and the totals went on from there: 12.345 V and 1.234 A for about 3 s.
    const QJsonObject summary =
        QJsonDocument::fromJson(QByteArray::fromStdString(readFile(scene.dir() / "summary.json")))
            .object();
    EXPECT_GT(summary["watt_hours"].toDouble(), 9.365);
    EXPECT_LT(summary["watt_hours"].toDouble(), 9.365 + 0.1);
    EXPECT_GT(summary["amp_hours"].toDouble(), 1.265);
    const std::vector<DailyLog> logs = readDailyLogs(scene.dir() / "resumed");
    ASSERT_EQ(logs.size(), 1U);
    const DataLine last = parseDataLine(logs.front().lines.back());
    EXPECT_EQ(last.reading, Reading::Steady);
    EXPECT_GT(std::stod(last.wattHours), 9.365) << last.wattHours;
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
    // --for was given, but it is not what ended the run.
    EXPECT_TRUE(contains(log.err, "pemvora log: ended by the port never opened\n")) << log.err;
}

// A settings file asked for with --settings runs the window's plan: its unknown key is said once
// with the file and line, as the window says it, and its [port] reconnect=true keeps trying a
// port that is not there yet, so that a meter started later is opened. Without it the run would
// end at once (E2eLogMissingPortTest).
TEST(E2eLogTest, TheSettingsFileIsSaidAtItsLinesAndItsReconnectWaitsForTheMeter) {
    const Scene scene;
    // Port 20, which no machine's own serial port takes (as in E2eLogMissingPortTest).
    const fs::path settings = scene.dir() / "bench.conf";
    { std::ofstream(settings) << "[port]\nreconect=true\nreconnect=true\n"; }
    auto log = scene.start({"log", "--port", "20", "--settings", settings.string(), "--for", "60"});
    ASSERT_TRUE(
        waitUntil([&] { return contains(log->errors(), "pemvora log: port 20 failed: "); }, 5s))
        << log->errors();
    const auto sim = scene.startSim(20);
    ASSERT_TRUE(waitUntil([&] { return contains(log->errors(), "port 20 opened: /dev/pts/"); }, 5s))
        << log->errors();
    log->signal(SIGTERM);
    const Finished end = runToEnd(std::move(log), 15s);
    EXPECT_EQ(end.status, 0) << end.err;
    const std::string said =
        "pemvora log: " + settings.string() + ":2: unknown key 'reconect' in [port]\n";
    EXPECT_TRUE(end.err.starts_with(said + "pemvora log: port 20 failed: ")) << end.err;
    EXPECT_EQ(end.err.find(said, said.size()), std::string::npos) << end.err;
    EXPECT_TRUE(contains(end.err, "pemvora log: ended by a signal\n")) << end.err;
}

// --for takes a duration as people write it: 0.02min is 1.2 s, not 0.02 s. A device that never
// comes, waited for with --reconnect, keeps the run going until --for ends it. A duration it
// cannot read is a usage error before anything opens.
TEST(E2eLogTest, ForTakesADurationWithUnits) {
    const Scene scene;
    const std::string summary = (scene.dir() / "summary.json").string();
    const Finished log =
        runToEnd(scene.start({"log", "--device", "/dev/serial/by-id/pemvora-gone", "--reconnect",
                              "--for", "0.02min", "--summary", summary}),
                 30s);
    EXPECT_TRUE(contains(log.err, "pemvora log: ended by --for\n")) << log.err;
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(readFile(summary))).object();
    EXPECT_EQ(json.value("ended_by").toString().toStdString(), "--for") << readFile(summary);
    EXPECT_GE(json.value("seconds").toDouble(), 1.2) << readFile(summary);

    const Finished bad = runToEnd(
        scene.start({"log", "--device", "/dev/serial/by-id/pemvora-gone", "--for", "10 parsecs"}),
        10s);
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err,
              "pemvora log: --for needs a duration such as 10, 10s, 10min, 2h or 1h30min, not "
              "'10 parsecs'\nTry 'pemvora log --help'.\n");
}

}  // namespace
}  // namespace pemvora::e2e
