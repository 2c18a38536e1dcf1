// pemvora.exe, the Windows build, under wine against `pemvora sim` on a pseudo-terminal that a
// wine prefix of the test's own maps as a COM port: its daily log and summary against the Linux
// build's from the same capture.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "daily_log.h"
#include "platform/terminal_line.h"
#include "process.h"
#include "scene.h"
#include "wine_prefix.h"

namespace pemvora::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A steady meter for about three minutes: the replay starts before the program that reads it,
// and wine can take many seconds to start on a busy machine, so the frames must outlast the
// ten-second run by far more than any start (they end with the replay's process).
constexpr int kReplaySeconds = 175;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The fields of a summary that do not depend on how many frames and ticks fell into the run:
// the losses and the readings' ranges.
std::string agreeingPart(const std::string& json) {
    std::string part;
    for (const char* key : {"\"lines_lost\":", "\"port_lost\":", "\"port_reopened\":",
                            "\"voltage\":", "\"current\":"}) {
        const std::size_t at = json.find(key);
        if (at == std::string::npos) {
            return "(no " + std::string(key) + " in " + json + ")";
        }
        // A number runs to the next comma; an object ({"min":...}) to its brace.
        const std::size_t value = at + std::string_view(key).size();
        const std::size_t end =
            json[value] == '{' ? json.find('}', value) + 1 : json.find_first_of(",}", value);
        part += json.substr(at, end - at) + ";";
    }
    return part;
}

class WineLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(PEMVORA_WINDOWS_PROGRAM)) {
            GTEST_SKIP() << "no Windows build at " << PEMVORA_WINDOWS_PROGRAM
                         << " (cmake --build --preset windows)";
        }
        fs::create_directory(windowsDir());
        fs::copy_file(PEMVORA_WINDOWS_PROGRAM, windowsDir() / "pemvora.exe");
    }

    [[nodiscard]] fs::path windowsDir() const { return scene.dir() / "windows"; }

    // `pemvora.exe ARGS...` under wine, beside its copy, to its end.
    Finished runWindows(const std::vector<std::string>& args, std::chrono::milliseconds timeout) {
        return runToEnd(prefix().start(windowsDir() / "pemvora.exe", args, windowsDir()), timeout);
    }

    const WinePrefix& prefix() {
        if (!prefix_) {
            prefix_ = std::make_unique<WinePrefix>();
        }
        return *prefix_;
    }

    Scene scene;

private:
    std::unique_ptr<WinePrefix> prefix_;
};

TEST_F(WineLogTest, TheDailyLogAndSummaryAreThoseOfLinux) {
    const fs::path capture = writeSteadyCapture(scene.dir(), kReplaySeconds);
    const std::vector<std::string> run{"log",      "--port",      std::to_string(kWinePort),
                                       "--record", "--stopwatch", "--for",
                                       "10",       "--summary"};

    fs::path device;
    const fs::path linuxLogs = scene.dir() / "linux";
    fs::create_directory(linuxLogs);
    std::vector<std::string> linuxRun = run;
    linuxRun.insert(linuxRun.end(),
                    {(linuxLogs / "summary.json").string(), "--log-dir", linuxLogs.string()});
    Finished onLinux;
    {
        const auto sim = startReplay(scene, kWinePort, capture, device);
        onLinux = runToEnd(scene.start(linuxRun), 20s);
    }
    ASSERT_EQ(onLinux.status, 0) << onLinux.err;

    std::vector<std::string> windowsRun = run;
    windowsRun.emplace_back("summary.json");
    Finished onWindows;
    {
        const WinePrefix& wine = prefix();  // first: its making outlasts a replay
        const auto sim = startReplay(scene, kWinePort, capture, device);
        wine.mapPort(kWinePort, device);
        onWindows = runWindows(windowsRun, 40s);
    }
    ASSERT_EQ(onWindows.status, 0) << onWindows.err;
    EXPECT_TRUE(contains(onWindows.err, "pemvora log: port 17 opened: COM17")) << onWindows.err;
    EXPECT_TRUE(contains(onWindows.err, "pemvora log: recording into ")) << onWindows.err;

    // The log beside the .exe, its name, header, lines, CR LF and GBK as on Linux; the lines
    // of both runs alike but for the time of day.
    const std::vector<std::string> linux = readingsOf(linuxLogs);
    const std::vector<std::string> windows = readingsOf(windowsDir());
    ASSERT_TRUE(fs::exists(windowsDir() / todaysLogName()));
    ASSERT_GE(linux.size(), 9U);
    ASSERT_GE(windows.size(), 9U);
    ASSERT_LE(windows.size(), 10U);
    for (std::size_t i = 0; i < std::min(linux.size(), windows.size()); ++i) {
        EXPECT_EQ(windows[i], linux[i]) << "line " << i + 2;
    }
    EXPECT_EQ(agreeingPart(readFile(windowsDir() / "summary.json")),
              agreeingPart(readFile(linuxLogs / "summary.json")));
}

// What the user gets wrong is said as on Linux, with the same exit code: each row runs on both
// builds.
TEST_F(WineLogTest, BadInputIsRefusedAsOnLinux) {
    const fs::path aFile = scene.dir() / "not a folder";
    std::ofstream(aFile) << "x";
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string said;  // on both, in the same words
    } cases[] = {
        {"a port past 20",
         {"log", "--port", "21"},
         2,
         "pemvora log: --port needs a port number from 1 to 20, not '21'\n"},
        {"a port that is not there",
         {"log", "--port", "18", "--for", "1.5"},
         1,
         "pemvora log: port 18 failed: no such device: COM18"},
        {"a log folder that is a file",
         {"log", "--port", "18", "--log-dir", aFile.string()},
         2,
         ": is a file, not a folder\n"},
    };
    for (const auto& c : cases) {
        const Finished onLinux = runToEnd(scene.start(c.args), 20s);
        const Finished onWindows = runWindows(c.args, 30s);
        EXPECT_EQ(onLinux.status, c.status) << c.name << ": " << onLinux.err;
        EXPECT_EQ(onWindows.status, c.status) << c.name << ": " << onWindows.err;
        EXPECT_TRUE(contains(onLinux.err, c.said)) << c.name << ": " << onLinux.err;
        EXPECT_TRUE(contains(onWindows.err, c.said)) << c.name << ": " << onWindows.err;
    }
}

// A port another program holds: Windows refuses the second open itself. Wine lets a second
// program open the port, so there the second logger may read it too; both are allowed here,
// and only the refusal's words are checked.
TEST_F(WineLogTest, APortHeldByAnotherProgramIsRefusedOnWindows) {
    const WinePrefix& wine = prefix();
    fs::path device;
    const auto sim =
        startReplay(scene, kWinePort, writeSteadyCapture(scene.dir(), kReplaySeconds), device);
    wine.mapPort(kWinePort, device);
    const auto holder = wine.start(windowsDir() / "pemvora.exe",
                                   {"log", "--port", "17", "--for", "6"}, windowsDir());
    ASSERT_TRUE(waitUntil([&] { return contains(holder->errors(), " opened: COM17"); }, 20s))
        << holder->errors();
    const Finished second = runWindows({"log", "--port", "17", "--for", "1"}, 20s);
    if (second.status == 1) {
        EXPECT_TRUE(contains(second.err, "port 17 failed: in use by another program: COM17"))
            << second.err;
    } else {
        EXPECT_EQ(second.status, 0) << second.err;  // wine's second open
        EXPECT_TRUE(contains(second.err, "port 17 opened: COM17")) << second.err;
    }
    EXPECT_EQ(holder->wait(20s), 0) << holder->errors();
}

// The records "key<TAB>value" that tests/platform/win32/child_env_dump.cpp writes, each ended
// by a NUL.
std::vector<std::string> helperRecords(const std::string& bytes) {
    std::vector<std::string> records;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = std::min(bytes.find('\0', at), bytes.size());
        records.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    return records;
}

// `--alarm-exec` on Windows: a real program (the platform tests' helper, which writes what it
// got into the file PEMVORA_TEST_OUT names) run by pemvora.exe at the alarm's raise, its
// arguments whole, the readings in its environment and the password not.
TEST_F(WineLogTest, AnAlarmRunsItsProgramWithTheReadingsInItsEnvironment) {
    if (!fs::exists(PEMVORA_WINDOWS_CHILD_HELPER)) {
        GTEST_SKIP() << "no " << PEMVORA_WINDOWS_CHILD_HELPER
                     << " (cmake --build --preset windows)";
    }
    fs::copy_file(PEMVORA_WINDOWS_CHILD_HELPER, windowsDir() / "child_env_dump.exe");
    const WinePrefix& wine = prefix();
    const fs::path out = windowsDir() / "alarm-out";
    const std::string helper = wine.windowsPath(windowsDir() / "child_env_dump.exe");
    fs::path device;
    const auto sim =
        startReplay(scene, kWinePort, writeSteadyCapture(scene.dir(), kReplaySeconds), device);
    wine.mapPort(kWinePort, device);
    const Finished log =
        runToEnd(wine.start(windowsDir() / "pemvora.exe",
                            {"log", "--port", "17", "--for", "4", "--alarm", "high=V>12",
                             "--alarm-exec", helper, "--alarm-arg", "two words", "--alarm-arg", "",
                             "--alarm-arg", "say \"hi\" & exit\\"},
                            windowsDir(),
                            {"PEMVORA_TEST_OUT=" + wine.windowsPath(windowsDir()) + "\\alarm-out",
                             "PEMVORA_MQTT_PASSWORD=secret"}),
                 60s);
    ASSERT_EQ(log.status, 0) << log.err;
    EXPECT_TRUE(
        contains(log.err, "pemvora log: alarm high: " + helper + " (raised) exited with status 0"))
        << log.err;
    // Its output and errors are the logger's.
    EXPECT_TRUE(contains(log.out, "child_env_dump: out\n")) << log.out;
    EXPECT_TRUE(contains(log.err, "child_env_dump: errors\n")) << log.err;

    const std::vector<std::string> records = helperRecords(readFile(out));
    std::vector<std::string> arguments;
    std::vector<std::string> pemvora;
    std::vector<std::string> names;
    for (const std::string& record : records) {
        if (record.starts_with("crt\t")) {
            arguments.push_back(record.substr(4));
        } else if (record.starts_with("env\tPEMVORA_")) {
            pemvora.push_back(record.substr(4));
            names.push_back(pemvora.back().substr(0, pemvora.back().find('=')));
        }
    }
    EXPECT_EQ(arguments, (std::vector<std::string>{"two words", "", "say \"hi\" & exit\\"}));
    // Sorted by name, with the logger's own PEMVORA_TEST_OUT and without its password.
    EXPECT_EQ(names,
              (std::vector<std::string>{"PEMVORA_ALARM", "PEMVORA_CURRENT", "PEMVORA_POWER",
                                        "PEMVORA_RESISTANCE", "PEMVORA_RULE", "PEMVORA_STATE",
                                        "PEMVORA_TEST_OUT", "PEMVORA_TIME", "PEMVORA_VOLTAGE"}));
    for (const char* entry : {"PEMVORA_ALARM=high", "PEMVORA_STATE=raised", "PEMVORA_RULE=V>12",
                              "PEMVORA_VOLTAGE=12.345", "PEMVORA_CURRENT=1.234"}) {
        EXPECT_NE(std::find(pemvora.begin(), pemvora.end(), entry), pemvora.end())
            << entry << " in " << ::testing::PrintToString(pemvora);
    }
}

TEST_F(WineLogTest, TheVersionAndTheHelpOfTheWindowsBuild) {
    const Finished version = runWindows({"--version"}, 30s);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "pemvora " PEMVORA_VERSION_TEXT "\n");
    const Finished help = runWindows({"--help"}, 30s);
    EXPECT_EQ(help.status, 0);
    for (const char* command : {"decode", "log", "export"}) {
        EXPECT_TRUE(contains(help.out, std::string("\n  ") + command + " ")) << command;
    }
    for (const char* absent : {"sim", "plot", "screenshot", "--mqtt"}) {
        EXPECT_FALSE(contains(help.out, absent)) << absent;
    }
    const Finished mqtt = runWindows({"log", "--port", "5", "--mqtt", "mqtt://localhost"}, 30s);
    EXPECT_EQ(mqtt.status, 2);
    EXPECT_EQ(mqtt.err, "pemvora log: --mqtt: this build of pemvora does not publish to MQTT\n");
}

// A live line: `pemvora.exe decode COM17` prints each frame as it comes and ends when the meter's
// line goes away. The meter stops only once the decoder has printed a reading, however long wine
// took to start it.
TEST_F(WineLogTest, DecodesALivePortUntilItGoesAway) {
    const WinePrefix& wine = prefix();
    fs::path device;
    auto sim =
        startReplay(scene, kWinePort, writeSteadyCapture(scene.dir(), kReplaySeconds), device);
    wine.mapPort(kWinePort, device);
    const auto decoder =
        wine.start(windowsDir() / "pemvora.exe", {"decode", "COM17"}, windowsDir());
    const std::string line = "12.345,1.234,15.234,10.004\n";
    ASSERT_TRUE(waitUntil([&] { return contains(decoder->output(), line); }, 60s))
        << decoder->output() << decoder->errors();
    sim->signal(SIGTERM);
    ASSERT_TRUE(sim->wait(20s).has_value()) << sim->errors();
    ASSERT_EQ(decoder->wait(30s), 0) << decoder->errors();
    EXPECT_TRUE(contains(decoder->errors(), "pemvora decode: COM17 went away"))
        << decoder->errors();
    // The frames that came before the line was opened are not read: only whole readings.
    const std::string out = decoder->output();
    std::size_t lines = 0;
    for (std::size_t at = out.find(line); at != std::string::npos;
         at = out.find(line, at + line.size())) {
        ++lines;
    }
    EXPECT_EQ(lines * line.size(), out.size()) << out;
}

// A meter that sends nothing is quiet, not gone: the line stays open for the whole run. (Wine
// lists no port its prefix maps by a link, so a lost name must not be what ends a line there.)
TEST_F(WineLogTest, AQuietLineIsNotALostPort) {
    const WinePrefix& wine = prefix();
    platform::PseudoTerminal quiet;
    ASSERT_EQ(quiet.open(), "");
    wine.mapPort(kWinePort, fs::canonical(quiet.slavePath()));
    const Finished run = runWindows({"log", "--port", "17", "--for", "4"}, 60s);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.err, "pemvora log: port 17 opened: COM17")) << run.err;
    EXPECT_FALSE(contains(run.err, "port 17 lost")) << run.err;
    EXPECT_TRUE(contains(run.err, "pemvora log: port: lost 0, reopened 0")) << run.err;
}

// `export` gives the bytes of Linux's, from a recorded log.
TEST_F(WineLogTest, ExportsAsOnLinux) {
    const fs::path log = windowsDir() / "QUMA20261222.csv";
    fs::copy_file(PEMVORA_RECORDING_FIXTURE, log);
    const Finished onLinux = runToEnd(scene.start({"export", log.string()}), 20s);
    const Finished onWindows = runWindows({"export", "QUMA20261222.csv"}, 30s);
    ASSERT_EQ(onLinux.status, 0) << onLinux.err;
    EXPECT_EQ(onWindows.status, 0) << onWindows.err;
    EXPECT_FALSE(onLinux.out.empty());
    EXPECT_EQ(onWindows.out, onLinux.out);
}

}  // namespace
}  // namespace pemvora::e2e
