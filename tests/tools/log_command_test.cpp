#include "tools/log_command.h"
#include "command_outcome.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pemvora::tools {
namespace {

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    const char* complaint;
};

// A bad command line ends before any port is touched or any event loop is made.
TEST(LogCommandTest, RefusesBadCommandLinesWithExitCode2) {
    const UsageCase cases[] = {
        {"no port", {"--record"}, "--port or --device is required"},
        {"empty device, no port", {"--device", ""}, "--port or --device is required"},
        {"device without value", {"--port", "1", "--device"}, "missing value after --device"},
        {"log folder without value", {"--port", "1", "--log-dir"}, "missing value after --log-dir"},
        {"empty log folder", {"--port", "1", "--log-dir", ""}, "--log-dir needs a folder"},
        {"summary without value", {"--port", "1", "--summary"}, "missing value after --summary"},
        {"empty summary", {"--port", "1", "--summary", ""}, "--summary needs a file name"},
        {"port 0", {"--port", "0"}, "from 1 to 20, not '0'"},
        {"port 21", {"--port", "21"}, "from 1 to 20, not '21'"},
        {"port text", {"--port", "COM1"}, "not 'COM1'"},
        {"port trailing text", {"--port", "1x"}, "not '1x'"},
        {"port without value", {"--port"}, "missing value after --port"},
        {"negative seconds",
         {"--port", "1", "--for", "-1"},
         "--for needs a duration such as 10, 10s, 10min, 2h or 1h30min"},
        {"seconds text",
         {"--port", "1", "--for", "ten"},
         "--for needs a duration such as 10, 10s, 10min, 2h or 1h30min"},
        {"seconds not finite",
         {"--port", "1", "--for", "inf"},
         "--for needs a duration such as 10, 10s, 10min, 2h or 1h30min"},
        {"unknown option", {"--port", "1", "--window"}, "unknown option '--window'"},
        {"port twice", {"--port", "19", "--port", "18"}, "--port was given twice"},
        {"port twice, same value", {"--port", "1", "--port", "1"}, "--port was given twice"},
        {"seconds twice", {"--port", "1", "--for", "1", "--for", "2"}, "--for was given twice"},
        {"record twice", {"--record", "--port", "1", "--record"}, "--record was given twice"},
        {"stopwatch twice",
         {"--stopwatch", "--stopwatch", "--port", "1"},
         "--stopwatch was given twice"},
        {"device twice",
         {"--device", "/dev/ttyUSB0", "--device", "/dev/ttyUSB1"},
         "--device was given twice"},
        {"log folder twice",
         {"--port", "1", "--log-dir", "a", "--log-dir", "b"},
         "--log-dir was given twice"},
        // The options that came later are counted too, the MQTT ones even before --mqtt.
        {"reconnect twice",
         {"--port", "1", "--reconnect", "--reconnect"},
         "--reconnect was given twice"},
        {"summary twice",
         {"--port", "1", "--summary", "a.json", "--summary", "b.json"},
         "--summary was given twice"},
        {"broker twice",
         {"--port", "1", "--mqtt", "mqtt://a", "--mqtt", "mqtt://b"},
         "--mqtt was given twice"},
        {"id twice",
         {"--port", "1", "--mqtt-id", "a", "--mqtt-id", "b", "--mqtt", "mqtt://a"},
         "--mqtt-id was given twice"},
        {"no discovery twice",
         {"--port", "1", "--mqtt", "mqtt://a", "--no-discovery", "--no-discovery"},
         "--no-discovery was given twice"},
        {"prefix twice",
         {"--port", "1", "--mqtt", "mqtt://a", "--discovery-prefix", "a", "--discovery-prefix",
          "b"},
         "--discovery-prefix was given twice"},
        {"CA file twice",
         {"--port", "1", "--mqtt", "mqtts://a", "--mqtt-cafile", "a", "--mqtt-cafile", "b"},
         "--mqtt-cafile was given twice"},
        // The clock's conditions, each bad input named with its column.
        {"condition that does not parse",
         {"--port", "1", "--stopwatch", "--stop-when", "V<<3"},
         "--stop-when 'V<<3': column 3: expected a number, found '<'"},
        {"no such reading",
         {"--port", "1", "--start-when", "X>1"},
         "--start-when 'X>1': column 1: expected V, A or W, found 'X'"},
        {"hold of 0 s",
         {"--port", "1", "--stopwatch", "--stop-when", "V<3 for 0s"},
         "--stop-when 'V<3 for 0s': column 9: the hold time must be at least 1 s"},
        {"hold beyond 100 days",
         {"--port", "1", "--stopwatch", "--stop-when", "V<3 for 2401h"},
         "column 9: the hold time is longer than 100 days"},
        {"stop condition twice",
         {"--port", "1", "--stopwatch", "--stop-when", "V<3", "--stop-when", "V<2.9"},
         "--stop-when was given twice"},
        {"start condition without value",
         {"--port", "1", "--start-when"},
         "missing value after --start-when"},
        {"start condition and stopwatch",
         {"--port", "1", "--stopwatch", "--start-when", "A>0.05"},
         "--start-when and --stopwatch both say when the clock starts: give one of them"},
        {"stop condition without a clock",
         {"--port", "1", "--stop-when", "V<3"},
         "--stop-when needs a clock to stop: give --stopwatch or --start-when"},
        {"keep logging without a stop condition",
         {"--port", "1", "--stopwatch", "--keep-logging"},
         "--keep-logging goes with --stop-when"},
        {"password file twice",
         {"--port", "1", "--mqtt", "mqtt://u@a", "--mqtt-password-file", "a",
          "--mqtt-password-file", "b"},
         "--mqtt-password-file was given twice"},
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run =
            capture([&](std::FILE* out, std::FILE* err) { return runLog(c.args, out, err); });
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.complaint), std::string::npos) << run.err;
        EXPECT_TRUE(run.err.ends_with("\nTry 'pemvora log --help'.\n")) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// A log folder that cannot hold the log ends the run with 2 before the port opens: no port is
// reported, nothing is created. (A folder that refuses writing: the installed-copy test.)
TEST(LogCommandTest, RefusesALogFolderThatIsAFile) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("pemvora-log-dir-" + std::to_string(::getpid()));
    std::ofstream(file) << "x";
    const struct {
        const char* name;
        std::string dir;
        std::string complaint;
    } cases[] = {
        {"a file", file.string(), file.string() + ": is a file, not a folder"},
        {"below a file", file.string() + "/com1",
         file.string() + "/com1: cannot create it: Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> args{"--port", "20", "--record", "--log-dir", c.dir};
        const Outcome run =
            capture([&](std::FILE* out, std::FILE* err) { return runLog(args, out, err); });
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "pemvora log: --log-dir " + c.complaint + "\n");
        EXPECT_EQ(run.out, "");
    }
    std::filesystem::remove(file);
}

// A summary file that cannot be written ends the run with 2 before the port opens.
TEST(LogCommandTest, RefusesASummaryFileThatCannotBeWritten) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pemvora-summary-" + std::to_string(::getpid()));
    std::filesystem::create_directory(dir);
    for (const std::filesystem::path& file : {dir, dir / "missing" / "summary.json"}) {
        SCOPED_TRACE(file);
        const std::vector<std::string> args{"--port", "20", "--summary", file.string()};
        const Outcome run =
            capture([&](std::FILE* out, std::FILE* err) { return runLog(args, out, err); });
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "pemvora log: --summary " + file.string() + ": cannot be written\n");
        EXPECT_EQ(run.out, "");
    }
    std::filesystem::remove_all(dir);
}

TEST(LogCommandTest, HelpGoesToStandardOutput) {
    const Outcome run = capture([](std::FILE* out, std::FILE* err) {
        return runLog(std::vector<std::string>{"--help"}, out, err);
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("--for DURATION"), std::string::npos);
    EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace pemvora::tools
