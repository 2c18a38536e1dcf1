#include "tools/log_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace pemvora::tools {
namespace {

std::string readAll(std::FILE* f) {
    std::rewind(f);
    std::string text;
    char buffer[512];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        text.append(buffer, n);
    }
    return text;
}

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
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        EXPECT_EQ(runLog(c.args, out, err), 2);
        const std::string errors = readAll(err);
        EXPECT_NE(errors.find(c.complaint), std::string::npos) << errors;
        EXPECT_NE(errors.find("usage: pemvora log --port N"), std::string::npos);
        EXPECT_EQ(readAll(out), "");
        std::fclose(out);
        std::fclose(err);
    }
}

TEST(LogCommandTest, HelpGoesToStandardOutput) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(runLog(std::vector<std::string>{"--help"}, out, err), 0);
    EXPECT_NE(readAll(out).find("--for SECONDS"), std::string::npos);
    EXPECT_EQ(readAll(err), "");
    std::fclose(out);
    std::fclose(err);
}

}  // namespace
}  // namespace pemvora::tools
