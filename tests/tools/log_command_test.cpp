#include "tools/log_command.h"
#include "command_outcome.h"

#include <gtest/gtest.h>

#include <cstdio>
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
        {"no port", {"--record"}, "--port is required"},
        {"port 0", {"--port", "0"}, "from 1 to 20, not '0'"},
        {"port 21", {"--port", "21"}, "from 1 to 20, not '21'"},
        {"port text", {"--port", "COM1"}, "not 'COM1'"},
        {"port trailing text", {"--port", "1x"}, "not '1x'"},
        {"port without value", {"--port"}, "missing value after --port"},
        {"negative seconds", {"--port", "1", "--for", "-1"}, "--for needs a number"},
        {"seconds text", {"--port", "1", "--for", "ten"}, "--for needs a number"},
        {"seconds not finite", {"--port", "1", "--for", "inf"}, "--for needs a number"},
        {"unknown option", {"--port", "1", "--window"}, "unknown option '--window'"},
        {"port twice", {"--port", "19", "--port", "18"}, "--port was given twice"},
        {"port twice, same value", {"--port", "1", "--port", "1"}, "--port was given twice"},
        {"seconds twice", {"--port", "1", "--for", "1", "--for", "2"}, "--for was given twice"},
        {"record twice", {"--record", "--port", "1", "--record"}, "--record was given twice"},
        {"stopwatch twice",
         {"--stopwatch", "--stopwatch", "--port", "1"},
         "--stopwatch was given twice"},
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run =
            capture([&](std::FILE* out, std::FILE* err) { return runLog(c.args, out, err); });
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.complaint), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("usage: pemvora log --port N"), std::string::npos);
        EXPECT_EQ(run.out, "");
    }
}

TEST(LogCommandTest, HelpGoesToStandardOutput) {
    const Outcome run = capture([](std::FILE* out, std::FILE* err) {
        return runLog(std::vector<std::string>{"--help"}, out, err);
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("--for SECONDS"), std::string::npos);
    EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace pemvora::tools
